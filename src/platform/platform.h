// The few operating-system services the program needs, behind one narrow header.
// Each operating system has one source file; CMake picks it.
#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Text conversion between UTF-8 and the system's 8-bit code page (on Windows the
// ANSI code page, elsewhere UTF-8). A character the code page lacks becomes its
// default character; bytes that are not UTF-8 become U+FFFD.
std::string ToSystemCodePage(std::string_view utf8);
std::string FromSystemCodePage(std::string_view bytes);

// Paths. The program keeps text as UTF-8; a path is made from it and read back only
// through these two, which convert to and from the system's own form of file names
// (UTF-16 on Windows, where a narrow std::string would be read in the ANSI code page).
inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string PathToUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The debug output channel: the debugger's output on Windows. Elsewhere it is off
// unless ONDOLIN_DEBUG_TRACE is set to a non-empty value other than 0, and then
// writes one line per message to standard error.
bool DebugOutputEnabled();
void DebugOutput(std::string_view utf8);

// The calendar time of the system's time zone at time.
std::tm LocalTime(std::time_t time);

// A string value of the machine-wide settings of organisation/application (on
// Windows the registry key HKEY_LOCAL_MACHINE\Software\<organisation>\<application>
// in the 64-bit view; elsewhere the [General] group of
// <organisation>/<application>.conf in the system configuration folders,
// $XDG_CONFIG_DIRS or /etc/xdg). None when the key does not exist; empty text when
// the key exists without the value. Throws std::runtime_error for a value that is
// not a string.
std::optional<std::string> ReadMachineSetting(std::string_view organisation,
                                              std::string_view application, std::string_view name);

// The folder in which the system's dynamic linker finds libraryName, or empty text
// where the system has no such search (Windows) or the library is not found.
std::string LibraryFolder(const std::string& libraryName);

// The folder where ffmpeg and ffplay are looked for first, and the file name
// ending of programs ("" or ".exe").
std::string FixedFfmpegFolder();
std::string_view ProgramFileEnding();
char PathSeparator();

// Font files the window loads itself because the system keeps them outside its font
// search path: on Linux, Wine's metric-compatible Tahoma. Files may be missing.
std::vector<std::string> ExtraFontFiles();

// Shared libraries. A loaded module stays loaded until the program ends. On
// failure LoadModule gives none and writes the loader's reason to the debug output.
void* LoadModule(const std::string& path);  // a full path in the system's code page
void* ModuleSymbol(void* module, const char* name);

// The file names of VLC's two libraries on this system.
std::string_view VlcCoreModuleFile();
std::string_view VlcModuleFile();

// Starting a program and waiting for its end. Every start inherits the working
// folder; standard input never reaches the program.
struct ProgramStart {
  std::string program;                 // full path, UTF-8, without the file ending
  std::vector<std::string> arguments;  // the argument list, each value one argument
  std::string parameterText;           // the same list joined into one text (Windows hands
                                       // the program this text, other systems the list)
  bool hidden = false;                 // hidden: no window, the program's output discarded, and the
                                       // program out of reach of the terminal's interrupt
};
using ProcessHandle = long long;
// None when the program cannot be run (missing, not executable, refused).
std::optional<ProcessHandle> StartProgram(const ProgramStart& start);
// Waits without a time limit for the program's end, gives the handle back and returns
// its exit code (on Linux 128 plus the signal's number for one that a signal ended;
// 0 where the system gave no process to wait for).
int WaitForProgram(ProcessHandle process);

// What the recorder (ondolin-record) adds; Linux only so far.
// Runs a program hidden, with its standard output on a pipe: onOutput gets each
// piece of output as it arrives, until the program closes it; the end of its
// standard error is kept. A program that writes nothing for silenceLimit is ended.
// The program ends with the caller: SIGTERM, SIGHUP and SIGINT that reach the caller
// while it runs are passed on to it (and it is killed when it has not ended two
// seconds later), and it is killed when the caller dies.
inline constexpr size_t kErrorOutputLimit = 4096;
struct ProgramEnd {
  std::optional<int> exitCode;  // none when it could not be run or was ended by a signal
  int signal = 0;               // the signal that ended it
  bool silent = false;          // ended for writing nothing for silenceLimit
  std::string errorOutput;      // the last kErrorOutputLimit bytes of its standard error
  int passedOn = 0;             // a termination signal the caller received and passed on
};
ProgramEnd RunProgramReadingOutput(const ProgramStart& start,
                                   const std::function<void(std::string_view)>& onOutput,
                                   std::optional<std::chrono::milliseconds> silenceLimit = {});
bool StandardOutputIsTerminal();
// Replaces the file at path with bytes in one step: a temporary file beside it,
// flushed to disk, renamed over path, and the folder flushed, so that a crash
// leaves either the old or the new content. Throws std::system_error.
void ReplaceFileDurably(const std::filesystem::path& path, std::string_view bytes);
// An exclusive lock on the file at path (created when missing), held until
// UnlockFile or the end of the process. None when wait is false and another process
// holds it. Throws std::system_error when the file cannot be opened.
std::optional<int> LockFile(const std::filesystem::path& path, bool wait);
void UnlockFile(int lock);

// Closes a socket that the HTTP layer opened.
void CloseSocket(long long socket);

}  // namespace platform
