// Where the program finds the data files it ships, such as the feed's picture.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace settings {

// The data file name: beside the running program, where the build folder keeps it,
// or else in the folder the package installs it to, reached from the program's own
// folder (bin/../share/ondolin), so that a package unpacked anywhere finds its own.
// None when neither holds it. Throws std::system_error when the program's folder is
// unknown.
std::optional<std::filesystem::path> FindProgramData(std::string_view name);

}  // namespace settings
