/*
 * Tries two candidate paths in order and returns the first that is a regular file, so a copy
 * beside the program wins over the installed one. A folder of that name does not count.
 */
#include "settings/program_data.h"

#include "platform/code_page.h"
#include "platform/processes.h"

namespace settings {

std::optional<std::filesystem::path> FindProgramData(std::string_view name) {
  const std::filesystem::path folder = platform::RunningProgramFolder();
  const std::filesystem::path file = platform::PathFromUtf8(name);
  for (const std::filesystem::path& candidate :
       {folder / file, folder / platform::PathFromUtf8(ONDOLIN_DATA_FROM_PROGRAM) / file}) {
    if (std::filesystem::is_regular_file(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace settings
