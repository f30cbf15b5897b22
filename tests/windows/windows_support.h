// What the Windows tests share: text and folders by Windows' own calls, the
// registry written by reg.exe, and the helper programs built beside the tests.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_folder.h"  // made here by Windows' own calls (windows_support.cpp)

// UTF-8 of wide text, and back, by Windows itself rather than by the layer under test.
std::string Utf8(std::wstring_view wide);
std::wstring Wide(std::string_view utf8);

// The folder of this test program, where the helper programs are built.
std::filesystem::path ProgramFolder();

std::string ReadFile(const std::filesystem::path& path);

// Runs reg.exe with arguments (UTF-8) and waits for it; fails the test when it
// does not succeed.
void RunReg(const std::vector<std::string>& arguments);

// Writes folder (UTF-8) as VLC's InstallDir into the registry's view (64 or 32).
void RegisterVlcFolder(const std::string& folder, int view);

// VLC's registration in both views, put back as it was when this goes: the tests
// also run on Windows machines that may have VLC installed.
class VlcRegistrationKeeper {
 public:
  VlcRegistrationKeeper();
  ~VlcRegistrationKeeper();
  VlcRegistrationKeeper(const VlcRegistrationKeeper&) = delete;
  VlcRegistrationKeeper& operator=(const VlcRegistrationKeeper&) = delete;

 private:
  std::optional<std::wstring> kept_[2];  // the 64-bit and the 32-bit view's InstallDir
};

// Whether these tests run under Wine rather than on Windows itself.
bool RunningUnderWine();

// Whether the calling thread keeps the system awake (ES_CONTINUOUS with
// ES_SYSTEM_REQUIRED), as SetThreadExecutionState gives it back. Asking resets the
// system's idle timer once and changes no lasting state.
bool ThreadKeepsTheSystemAwake();

// A helper program of the test's folder, started with Windows' own call with its
// arguments joined as the C runtime splits them, and the creation flags (a hidden
// window); killed, if it still runs, when the object goes.
class HelperProcess {
 public:
  HelperProcess(const std::wstring& program, const std::vector<std::string>& arguments,
                unsigned long creationFlags = 0);
  ~HelperProcess();
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  bool Started() const { return process_ != nullptr; }
  unsigned long Id() const { return id_; }
  void* Handle() const { return process_; }
  // Its exit code once it ends within the time given; none while it runs.
  std::optional<unsigned long> Wait(unsigned long milliseconds) const;
  void Kill() const;

 private:
  void* process_ = nullptr;
  unsigned long id_ = 0;
};

// The file's content once it exists, read within the time given; none when it does
// not appear.
std::optional<std::string> WaitForFile(const std::filesystem::path& file,
                                       unsigned long milliseconds);

// What argument_echo wrote: the show state it was started with and its arguments.
struct Echo {
  int show = -2;  // -2 while the program has not written
  std::vector<std::string> arguments;
};
Echo ReadEcho(const std::filesystem::path& file);
