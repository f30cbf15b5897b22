// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/user_places.h"
#include "platform/windows_text.h"

namespace platform {

namespace {

// The known folder, made when the system has not made it yet (a new user's Music),
// with this program's folder in it.
std::filesystem::path ProgramFolderIn(const KNOWNFOLDERID& known, const char* knownName) {
  wchar_t* path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(known, KF_FLAG_CREATE, nullptr, &path);
  const std::wstring folder = SUCCEEDED(result) ? path : L"";
  CoTaskMemFree(path);  // also when the call failed
  if (FAILED(result)) {
    throw std::runtime_error("Windows does not tell where the " + std::string(knownName) +
                             " folder is. " + SystemErrorText(static_cast<DWORD>(result)));
  }
  return std::filesystem::path(folder) / L"Ondolin";
}

// The folder that the environment variable names, when it names an absolute one
// (a program started with a variable of its own, as the tests do, keeps to it); the
// known folder otherwise.
std::filesystem::path ProgramFolderIn(const wchar_t* variable, const KNOWNFOLDERID& known,
                                      const char* knownName) {
  const wchar_t* value = _wgetenv(variable);
  const std::filesystem::path named = value != nullptr ? value : L"";
  return named.is_absolute() ? named / L"Ondolin" : ProgramFolderIn(known, knownName);
}

}  // namespace

std::filesystem::path UserSettingsPlace() {
  return ProgramFolderIn(FOLDERID_RoamingAppData, "roaming application data");
}

std::filesystem::path UserMusicPlace() { return ProgramFolderIn(FOLDERID_Music, "Music"); }

std::filesystem::path UserDataPlace() {
  return ProgramFolderIn(L"LOCALAPPDATA", FOLDERID_LocalAppData, "local application data");
}

UserPlaceNames DescribeUserPlaces() {
  return {"%APPDATA%\\Ondolin", "the Music folder's Ondolin folder", "%LOCALAPPDATA%\\Ondolin"};
}

}  // namespace platform
