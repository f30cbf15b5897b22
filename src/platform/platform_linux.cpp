#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/platform.h"
#include "platform/spawn_arguments_linux.h"
#include "text/split.h"
#include "text/utf8.h"

namespace platform {

// Linux's code page is UTF-8: the locales people run are, and file names and
// libvlc take UTF-8 whatever the locale says.
std::string ToSystemCodePage(std::string_view utf8) { return ValidUtf8(utf8); }

std::string FromSystemCodePage(std::string_view bytes) { return ValidUtf8(bytes); }

bool DebugOutputEnabled() {
  const char* value = std::getenv("ONDOLIN_DEBUG_TRACE");
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

void DebugOutput(std::string_view utf8) {
  if (!DebugOutputEnabled()) return;
  std::fprintf(stderr, "%.*s\n", static_cast<int>(utf8.size()), utf8.data());
}

std::tm LocalTime(std::time_t time) {
  std::tm calendar{};
  ::localtime_r(&time, &calendar);
  return calendar;
}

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
  for (const std::string_view folder : SplitAt(folders, ':')) {
    if (folder.empty()) continue;
    const std::filesystem::path file = std::filesystem::path(folder) / relative;
    if (!std::filesystem::is_regular_file(file)) continue;
    std::ifstream stream(file, std::ios::binary);
    return RawIniValue(stream, name);
  }
  return std::nullopt;
}

std::string LibraryFolder(const std::string& libraryName) {
  void* library = dlopen(libraryName.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) return {};
  char origin[PATH_MAX] = {};
  const bool found = dlinfo(library, RTLD_DI_ORIGIN, origin) == 0;
  dlclose(library);
  return found ? std::string(origin) : std::string();
}

std::string FixedFfmpegFolder() { return "/usr/bin"; }
std::string_view ProgramFileEnding() { return ""; }
char PathSeparator() { return '/'; }

std::vector<std::string> ExtraFontFiles() {
  return {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"};
}

void* LoadModule(const std::string& path) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) DebugOutput(dlerror());
  return module;
}

void* ModuleSymbol(void* module, const char* name) {
  return module == nullptr ? nullptr : dlsym(module, name);
}

std::string_view VlcCoreModuleFile() { return "libvlccore.so.9"; }
std::string_view VlcModuleFile() { return "libvlc.so.5"; }

SpawnArguments::SpawnArguments(const ProgramStart& start) {
  texts_.push_back(ToSystemCodePage(start.program) + std::string(ProgramFileEnding()));
  for (const std::string& argument : start.arguments) texts_.push_back(ToSystemCodePage(argument));
  for (std::string& text : texts_) argv_.push_back(text.data());
  argv_.push_back(nullptr);
}

std::optional<ProcessHandle> StartProgram(const ProgramStart& start) {
  const SpawnArguments spawn(start);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (start.hidden) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  // A hidden program gets a process group of its own, so that an interrupt typed at
  // the terminal that runs this program does not end it (a recording finishes its file).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (start.hidden) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  pid_t process = 0;
  // glibc reports a program that cannot be executed as the spawn's own failure.
  const int failure =
      posix_spawn(&process, spawn.Path(), &actions, &attributes, spawn.Argv(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) return std::nullopt;
  return process;
}

int WaitForProgram(ProcessHandle process) {
  int status = 0;
  while (waitpid(static_cast<pid_t>(process), &status, 0) == -1 && errno == EINTR) {
  }
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

void CloseSocket(long long socket) { ::close(static_cast<int>(socket)); }

}  // namespace platform
