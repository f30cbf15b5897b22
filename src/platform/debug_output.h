// The debug output channel: the debugger's output on Windows. Elsewhere it is off
// unless ONDOLIN_DEBUG_TRACE is set to a non-empty value other than 0, and then
// writes one line per message to standard error.
#pragma once

#include <string_view>

namespace platform {

bool DebugOutputEnabled();
void DebugOutput(std::string_view utf8);

}  // namespace platform
