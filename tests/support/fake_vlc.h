// The fake libvlc folders that the test build makes (tests/fake_libvlc), and the
// log of the calls the program makes into them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

// A fake libvlc folder: "full", or "without_<function>" for one that lacks it.
std::string FakeVlcFolder(const std::string& variant);

// Makes configFolder the place of the machine settings where the system keeps them
// in files (the folder that $XDG_CONFIG_DIRS names); Windows keeps them in the
// registry, which is the test run's own.
void UseMachineSettingsFolder(const TempFolder& configFolder);
// Registers folder as VLC's install folder in the machine settings (under
// configFolder where they are files).
void RegisterVlcFolder(const TempFolder& configFolder, const std::string& folder);

// Points the fake libraries at a log file of its own while it lives.
class FakeVlcLog {
 public:
  FakeVlcLog();
  ~FakeVlcLog();
  FakeVlcLog(const FakeVlcLog&) = delete;
  FakeVlcLog& operator=(const FakeVlcLog&) = delete;

  // The calls so far, one line each, handles renamed (VlcCallLines).
  std::vector<std::string> Calls() const;
  void Clear() const;

 private:
  TempFolder folder_;
  std::filesystem::path file_;
};
