#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_folder.h"

// A home of the test's own: HOME points to a fresh folder and XDG_CONFIG_HOME and
// XDG_DATA_HOME are unset, until the object goes, which also puts back the current
// folder and the variables as they were.
class ScopedHome {
 public:
  ScopedHome();
  ~ScopedHome();
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

  const std::filesystem::path& Path() const { return home_.Path(); }
  const TempFolder& Folder() const { return home_; }

 private:
  TempFolder home_;
  std::filesystem::path previousFolder_;
  std::optional<std::string> previousHome_;
  std::optional<std::string> previousConfigHome_;
  std::optional<std::string> previousDataHome_;
};
