// The player interface of MPRIS (org.mpris.MediaPlayer2.Player) for the episode that
// the window plays through VLC. It reads the window's state when asked, makes every
// change through the window's commands, and announces every change of its
// properties but Position, whichever side made it.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QVariantMap>

namespace app {

class WindowCommands;

class MprisPlayer : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
  Q_PROPERTY(QVariantMap Metadata READ metadata)
  Q_PROPERTY(double Volume READ volume WRITE setVolume)
  Q_PROPERTY(qlonglong Position READ position)
  Q_PROPERTY(double Rate READ rate)
  Q_PROPERTY(double MinimumRate READ rate)
  Q_PROPERTY(double MaximumRate READ rate)
  Q_PROPERTY(bool CanGoNext READ canGoNext)
  Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
  Q_PROPERTY(bool CanPlay READ canControl)
  Q_PROPERTY(bool CanPause READ canControl)
  Q_PROPERTY(bool CanSeek READ canSeek)
  Q_PROPERTY(bool CanControl READ canControl)

 public:
  // Adds the interface to object, which bus exports at path.
  MprisPlayer(QObject* object, WindowCommands& window, QDBusConnection bus, QString path);

  QString playbackStatus() const;
  QVariantMap metadata() const;
  double volume() const;
  void setVolume(double volume);  // moves the slider
  qlonglong position() const;     // asks the player
  double rate() const { return 1.0; }
  bool canGoNext() const { return false; }
  bool canGoPrevious() const { return false; }
  bool canControl() const;  // while there is a VLC player
  bool canSeek() const;

  // Sends PropertiesChanged for what differs from the last announcement.
  void AnnounceChanges();

 public Q_SLOTS:
  void PlayPause();
  void Play();
  void Pause();
  void Stop();
  void Next() {}      // there is no next episode to go to (CanGoNext)
  void Previous() {}  // nor a previous one (CanGoPrevious)
  // Moves the position by offset microseconds, clamped to the broadcast.
  void Seek(qlonglong offset);
  // Moves to position microseconds, clamped to the broadcast, when trackId is the
  // current episode's.
  void SetPosition(const QDBusObjectPath& trackId, qlonglong position);
  void OpenUri(const QString&) {}  // SupportedUriSchemes is empty

 Q_SIGNALS:
  void Seeked(qlonglong position);

 private:
  QVariantMap Announced() const;
  void MoveTo(int64_t milliseconds);

  WindowCommands& window_;
  QDBusConnection bus_;
  QString path_;
  QVariantMap announced_;
};

}  // namespace app
