#include "app/mpris_root.h"

#include "app/Unit1.h"

namespace app {

MprisRoot::MprisRoot(QObject* object, TForm1& form) : QDBusAbstractAdaptor(object), form_(form) {}

QString MprisRoot::identity() const { return QStringLiteral("Ondolin"); }

QString MprisRoot::desktopEntry() const { return QStringLiteral(ONDOLIN_DESKTOP_ENTRY_ID); }

void MprisRoot::Raise() {
  form_.setWindowState(form_.windowState() & ~Qt::WindowMinimized);
  form_.show();
  form_.raise();
  form_.activateWindow();
}

void MprisRoot::Quit() { form_.close(); }

}  // namespace app
