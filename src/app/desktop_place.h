// The window's place on the desktop it runs on: what the desktop offers around a
// player (media controls, a sleep lock, notifications), made for the window once
// it exists and gone before it.
#pragma once

#include <functional>
#include <memory>

#include "app/window_commands.h"
#include "app/window_listener.h"

namespace app {

// Makes the place for window; what it gives listens to the window while it lives.
using DesktopPlace = std::function<std::unique_ptr<WindowListener>(WindowCommands& window)>;

// This desktop's place: over D-Bus where the program is built with it (the buses
// that can be reached when it is called); none on a build without.
DesktopPlace ConnectDesktop();

}  // namespace app
