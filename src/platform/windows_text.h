// Inside the Windows platform layer: UTF-8 to and from the system's UTF-16, and the
// system's text for an error.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace platform {

std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);
// The system's text for an error code, without its closing line break.
std::string SystemErrorText(DWORD error);

}  // namespace platform
