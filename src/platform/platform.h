// The few operating-system services the program needs, behind one narrow header.
// Each operating system has one source file; CMake picks it.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Text conversion between UTF-8 and the system's 8-bit code page (on Windows the
// ANSI code page, elsewhere the locale's character set). A character the code page
// lacks becomes its default character.
std::string ToSystemCodePage(std::string_view utf8);
std::string FromSystemCodePage(std::string_view bytes);

// The debug output channel: the debugger's output on Windows. Elsewhere it is off
// unless ONDOLIN_DEBUG_TRACE is set to a non-empty value other than 0, and then
// writes one line per message to standard error.
bool DebugOutputEnabled();
void DebugOutput(std::string_view utf8);

// Closes a socket handle that the HTTP layer opened.
void CloseSocket(long long socket);

}  // namespace platform
