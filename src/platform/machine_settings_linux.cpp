#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/machine_settings.h"
#include "text/split.h"

namespace platform {

namespace {

std::string_view TrimBlanks(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// The text after "=" of the line "name=..." in the [General] group (or before any
// group) of an INI file, as it stands but for the blanks around it: commas,
// backslashes and quotes are part of a folder name here, not INI syntax. Empty
// when the file holds no such line.
std::string RawIniValue(std::ifstream& file, std::string_view name) {
  bool inGeneral = true;
  std::string line;
  while (std::getline(file, line)) {
    if (line.ends_with('\r')) line.pop_back();
    const std::string_view text = TrimBlanks(line);
    if (text.starts_with('[')) {
      inGeneral = text == "[General]";
      continue;
    }
    const size_t equals = text.find('=');
    if (inGeneral && equals != std::string_view::npos && TrimBlanks(text.substr(0, equals)) == name)
      return std::string(TrimBlanks(text.substr(equals + 1)));
  }
  return {};
}

}  // namespace

std::optional<std::string> ReadMachineSetting(std::string_view organisation,
                                              std::string_view application, std::string_view name) {
  const char* configured = std::getenv("XDG_CONFIG_DIRS");
  const std::string_view folders =
      configured != nullptr && *configured != '\0' ? configured : "/etc/xdg";
  const std::string relative = std::string(organisation) + '/' + std::string(application) + ".conf";
  for (const std::string_view folder : text::SplitAt(folders, ':')) {
    if (folder.empty()) continue;
    const std::filesystem::path file = std::filesystem::path(folder) / relative;
    if (!std::filesystem::is_regular_file(file)) continue;
    std::ifstream stream(file, std::ios::binary);
    return RawIniValue(stream, name);
  }
  return std::nullopt;
}

}  // namespace platform
