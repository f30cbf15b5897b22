/*
 * Links the window to the desktop over D-Bus. The buses are connected first and kept in the
 * returned function, which builds a DesktopIntegration once there is a window. From then on the
 * window reports changes to it as its listener, and it passes them to the parts whose bus was
 * reached; the others stay empty and are skipped.
 */
#include "app/desktop_integration.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>

#include "app/mpris_player.h"
#include "app/mpris_root.h"
#include "app/qt_text.h"

namespace app {

DesktopBuses ConnectDesktopBuses() {
  DesktopBuses buses;
  if (QDBusConnection session = QDBusConnection::sessionBus(); session.isConnected()) {
    buses.session = session;
  }
  if (QDBusConnection system = QDBusConnection::systemBus(); system.isConnected()) {
    buses.system = system;
  }
  return buses;
}

DesktopPlace ConnectDesktop() {
  return [buses = ConnectDesktopBuses()](WindowCommands& window) {
    return std::unique_ptr<WindowListener>(std::make_unique<DesktopIntegration>(window, buses));
  };
}

DesktopIntegration::DesktopIntegration(WindowCommands& window, const DesktopBuses& buses)
    : window_(window) {
  if (buses.session) {
    StartMpris(*buses.session);
    notifier_.emplace(*buses.session);
  }
  if (buses.system) {
    inhibitor_.emplace(*buses.system);
    // The callback uses inhibitor_, so that is filled first; being declared earlier, it also
    // outlives sleepWatch_.
    sleepWatch_.emplace(window_, [this](const std::string& reason) {
      inhibitor_->Hold(FromUtf8(reason));
    });
  }
  // Done last, so that the window can only call an object whose parts are in place.
  window_.SetListener(this);
}

DesktopIntegration::~DesktopIntegration() {
  // The window must stop calling before the parts it would reach are taken down.
  window_.SetListener(nullptr);
  if (mprisObject_) {
    session_->unregisterService(mprisName_);
    session_->unregisterObject(QString::fromLatin1(kMprisPath));
  }
}

// Publishes the media controls, or leaves every member unset when a step fails; the local object
// then takes its adaptors with it. The object is registered before the name, so a client that sees
// the name finds the object already there.
void DesktopIntegration::StartMpris(QDBusConnection bus) {
  const QString path = QString::fromLatin1(kMprisPath);
  auto object = std::make_unique<QObject>();
  new MprisRoot(object.get(), window_);
  auto* player = new MprisPlayer(object.get(), window_, bus, path);
  if (!bus.registerObject(path, object.get())) return;
  // A second Ondolin on the same desktop takes a name of its own.
  QString name = QString::fromLatin1(kMprisName);
  if (!bus.registerService(name)) {
    // Process 4321 would take org.mpris.MediaPlayer2.ondolin.instance4321.
    name += QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid());
    if (!bus.registerService(name)) {
      bus.unregisterObject(path);
      return;
    }
  }
  session_ = bus;
  mprisObject_ = std::move(object);
  mprisPlayer_ = player;
  mprisName_ = name;
}

void DesktopIntegration::PlaybackChanged() {
  if (mprisPlayer_ != nullptr) mprisPlayer_->AnnounceChanges();
  if (sleepWatch_) sleepWatch_->PlaybackChanged();
}

void DesktopIntegration::RecordingsChanged(bool underWay) {
  if (sleepWatch_) sleepWatch_->RecordingsChanged(underWay);
}

void DesktopIntegration::RecordingEnded(playback::RecordingEnd end, const std::string& fileName) {
  if (notifier_) notifier_->Ended(end, fileName);
}

}  // namespace app
