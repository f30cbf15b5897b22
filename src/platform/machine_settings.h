// Settings that the machine's administrator or an installer keeps for a program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A string value of the machine-wide settings of organisation/application (on
// Windows the registry key HKEY_LOCAL_MACHINE\Software\<organisation>\<application>
// in the 64-bit view; elsewhere the [General] group of
// <organisation>/<application>.conf in the system configuration folders,
// $XDG_CONFIG_DIRS or /etc/xdg). None when the key does not exist; empty text when
// the key exists without the value. Throws std::runtime_error for a value that is
// not a string.
std::optional<std::string> ReadMachineSetting(std::string_view organisation,
                                              std::string_view application, std::string_view name);

}  // namespace platform
