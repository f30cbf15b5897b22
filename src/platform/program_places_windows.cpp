#include <windows.h>

#include <string>
#include <system_error>

#include "platform/program_places.h"

namespace platform {

std::filesystem::path RunningProgramFolder() {
  std::wstring file(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
    if (length == 0)
      throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
    if (length < file.size()) return std::filesystem::path(file.substr(0, length)).parent_path();
    file.resize(file.size() * 2);  // cut short: a longer path than MAX_PATH
  }
}

std::string FixedFfmpegFolder() { return "c:\\ffmpeg\\bin"; }

std::string_view VlcCoreModuleFile() { return "libvlccore.dll"; }
std::string_view VlcModuleFile() { return "libvlc.dll"; }

std::vector<std::string> ExtraFontFiles() { return {}; }

}  // namespace platform
