// Inside the Linux platform layer: reading the XDG user directories' user-dirs.dirs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The folder that a line NAME="..." of user-dirs.dirs gives, as the XDG user
// directories write it ("$HOME/Music", "$HOME", or an absolute path, with \" \\ \$
// and \` escaped); none when the text has no such line or it gives no absolute
// folder. The last line for name wins.
std::optional<std::string> UserDirectory(std::string_view userDirsText, std::string_view name,
                                         std::string_view home);

}  // namespace platform
