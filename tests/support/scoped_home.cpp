/*
 * Swaps the home variables, which the whole process shares, for the object's lifetime, so objects
 * that overlap must end in reverse order.
 */
#include "support/scoped_home.h"

#include "support/environment.h"

// The old values are read in the initialiser list, before the body changes them.
ScopedHome::ScopedHome()
    : previousFolder_(std::filesystem::current_path()),
      previousHome_(Variable("HOME")),
      previousConfigHome_(Variable("XDG_CONFIG_HOME")),
      previousDataHome_(Variable("XDG_DATA_HOME")) {
  SetVariable("HOME", home_.Path().string());
  UnsetVariable("XDG_CONFIG_HOME");
  UnsetVariable("XDG_DATA_HOME");
}

ScopedHome::~ScopedHome() {
  // Comes first so that the process has left the temporary home before home_ is destroyed, which
  // happens after this body.
  std::filesystem::current_path(previousFolder_);
  RestoreVariable("HOME", previousHome_);
  RestoreVariable("XDG_CONFIG_HOME", previousConfigHome_);
  RestoreVariable("XDG_DATA_HOME", previousDataHome_);
}
