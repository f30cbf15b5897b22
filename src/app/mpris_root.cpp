/*
 * Names the application and its desktop entry to D-Bus media clients, and passes their requests to
 * raise or quit straight to the window's commands.
 */
#include "app/mpris_root.h"

#include "app/window_commands.h"

namespace app {

MprisRoot::MprisRoot(QObject* object, WindowCommands& window)
    : QDBusAbstractAdaptor(object), window_(window) {}

QString MprisRoot::identity() const { return QStringLiteral("Ondolin"); }

QString MprisRoot::desktopEntry() const { return QStringLiteral(ONDOLIN_DESKTOP_ENTRY_ID); }

void MprisRoot::Raise() { window_.RaiseWindow(); }

void MprisRoot::Quit() { window_.CloseWindow(); }

}  // namespace app
