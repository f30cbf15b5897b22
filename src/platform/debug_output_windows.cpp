/*
 * Hands each message to the debugger as UTF-16, with no switch to turn it off.
 */
#include <windows.h>

#include "platform/debug_output.h"
#include "platform/windows_text.h"

namespace platform {

bool DebugOutputEnabled() { return true; }

void DebugOutput(std::string_view utf8) { OutputDebugStringW(WideFromUtf8(utf8).c_str()); }

}  // namespace platform
