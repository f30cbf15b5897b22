// A build without D-Bus has no media controls, sleep lock or notifications yet.
#include "app/desktop_place.h"

namespace app {

DesktopPlace ConnectDesktop() { return {}; }

}  // namespace app
