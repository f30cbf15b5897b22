// The media player interface of MPRIS (org.mpris.MediaPlayer2): who the player is,
// and raising and closing the window.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>

namespace app {

class WindowCommands;

class MprisRoot : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ canQuit)
  Q_PROPERTY(bool CanRaise READ canRaise)
  Q_PROPERTY(bool HasTrackList READ hasTrackList)
  Q_PROPERTY(QString Identity READ identity)
  Q_PROPERTY(QString DesktopEntry READ desktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

 public:
  // Adds the interface to object, which is exported at the MPRIS path.
  MprisRoot(QObject* object, WindowCommands& window);

  bool canQuit() const { return true; }
  bool canRaise() const { return true; }
  bool hasTrackList() const { return false; }
  QString identity() const;
  QString desktopEntry() const;
  // The player opens nothing that a client names.
  QStringList supportedUriSchemes() const { return {}; }
  QStringList supportedMimeTypes() const { return {}; }

 public Q_SLOTS:
  // Shows the window, restored and in front, and gives it the focus.
  void Raise();
  // Closes the window as its close button does.
  void Quit();

 private:
  WindowCommands& window_;
};

}  // namespace app
