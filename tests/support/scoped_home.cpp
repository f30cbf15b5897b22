#include "support/scoped_home.h"

#include <cstdlib>

namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

ScopedHome::ScopedHome()
    : previousFolder_(std::filesystem::current_path()),
      previousHome_(Variable("HOME")),
      previousConfigHome_(Variable("XDG_CONFIG_HOME")),
      previousDataHome_(Variable("XDG_DATA_HOME")) {
  setenv("HOME", home_.Path().c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
}

ScopedHome::~ScopedHome() {
  std::filesystem::current_path(previousFolder_);
  Restore("HOME", previousHome_);
  Restore("XDG_CONFIG_HOME", previousConfigHome_);
  Restore("XDG_DATA_HOME", previousDataHome_);
}
