/*
 * Answers D-Bus media clients from the window's current state and turns their requests into window
 * commands, converting between D-Bus units (microseconds, volume 0 to 1) and the window's
 * (milliseconds, slider 0 to 100). While playback is stopped, the metadata are empty and requests
 * do nothing, except that the volume can still be set. AnnounceChanges() compares a fresh snapshot
 * from Announced() with the one kept in announced_ and signals the difference.
 */
#include "app/mpris_player.h"

#include <QDBusMessage>
#include <algorithm>
#include <cmath>

#include "app/window_commands.h"

namespace app {

namespace {

constexpr qlonglong kMicrosecondsPerMillisecond = 1000;
constexpr qlonglong kMicrosecondsPerSecond = 1'000'000;
constexpr double kSliderPerVolume = 100.0;

// The number of the VLC start makes the path, so the third start gives a path ending in Track/3,
// and playing the same episode again counts as a new track.
QDBusObjectPath TrackPath(int start) {
  return QDBusObjectPath(QStringLiteral("/org/ondolin/Ondolin/Track/") + QString::number(start));
}

}  // namespace

// Announced() already reads window_, so window_ must stay declared before announced_: members are
// initialised in the order of their declaration. The first snapshot is stored without a signal.
MprisPlayer::MprisPlayer(QObject* object, WindowCommands& window, QDBusConnection bus, QString path)
    : QDBusAbstractAdaptor(object),
      window_(window),
      bus_(std::move(bus)),
      path_(std::move(path)),
      announced_(Announced()) {}

QString MprisPlayer::playbackStatus() const {
  switch (window_.PlaybackStatus()) {
    case VlcStatus::kPlaying:
      return QStringLiteral("Playing");
    case VlcStatus::kPaused:
      return QStringLiteral("Paused");
    case VlcStatus::kStopped:
      break;
  }
  return QStringLiteral("Stopped");
}

QVariantMap MprisPlayer::metadata() const {
  if (!canControl()) return {};
  const VlcEpisode& episode = window_.LatestEpisode();
  QVariantMap data{{QStringLiteral("mpris:trackid"), QVariant::fromValue(TrackPath(episode.start))},
                   {QStringLiteral("xesam:title"), QString::fromStdString(episode.title)},
                   {QStringLiteral("xesam:album"), episode.seriesTitle},
                   {QStringLiteral("xesam:url"), QString::fromStdString(episode.streamAddress)}};
  // An episode with no positive length gets no length entry. The 64-bit factor matters: 3600 s
  // become 3,600,000,000, too much for 32 bits.
  if (episode.broadcastSeconds > 0) {
    data.insert(QStringLiteral("mpris:length"), episode.broadcastSeconds * kMicrosecondsPerSecond);
  }
  return data;
}

double MprisPlayer::volume() const { return window_.Volume() / kSliderPerVolume; }

void MprisPlayer::setVolume(double volume) {
  // std::clamp would let NaN through, and lround has no defined result for it. Other values are
  // clamped and rounded: 0.456 sets the slider to 46, 1.7 to 100.
  if (std::isnan(volume)) return;
  // The window sets the player and announces the change.
  window_.SetVolume(static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * kSliderPerVolume)));
}

qlonglong MprisPlayer::position() const {
  if (!canControl()) return 0;
  return window_.PlaybackPosition().value_or(0) * kMicrosecondsPerMillisecond;
}

bool MprisPlayer::canControl() const { return window_.PlaybackStatus() != VlcStatus::kStopped; }

bool MprisPlayer::canSeek() const { return canControl() && window_.CanSeek(); }

void MprisPlayer::PlayPause() {
  if (canControl()) window_.PlayPause();
}

void MprisPlayer::Play() {
  // The window offers just a toggle, so the status is checked first; otherwise Play during
  // playback would pause it.
  if (window_.PlaybackStatus() == VlcStatus::kPaused) window_.PlayPause();
}

void MprisPlayer::Pause() {
  if (window_.PlaybackStatus() == VlcStatus::kPlaying) window_.PlayPause();
}

void MprisPlayer::Stop() {
  if (canControl()) window_.Stop();
}

void MprisPlayer::Seek(qlonglong offset) {
  if (!canSeek()) return;
  // An unknown position counts as 0. The division drops fractions towards zero, so an offset of
  // -1500 moves back 1 ms; a sum below 0 is left to the window's Seek to clamp.
  MoveTo(window_.PlaybackPosition().value_or(0) + offset / kMicrosecondsPerMillisecond);
}

void MprisPlayer::SetPosition(const QDBusObjectPath& trackId, qlonglong position) {
  // A client that still shows an earlier episode does not move this one.
  if (!canSeek() || trackId != TrackPath(window_.LatestEpisode().start)) return;
  MoveTo(position / kMicrosecondsPerMillisecond);
}

void MprisPlayer::MoveTo(int64_t milliseconds) {
  // Clients are told the position the window really asked for, after clamping, and hear nothing
  // when the move failed.
  if (const auto position = window_.Seek(milliseconds)) {
    Q_EMIT Seeked(*position * kMicrosecondsPerMillisecond);
  }
}

QVariantMap MprisPlayer::Announced() const {
  // Position changes all the time; clients ask for it, and hear of jumps by Seeked.
  return {{QStringLiteral("PlaybackStatus"), playbackStatus()},
          {QStringLiteral("Metadata"), metadata()},
          {QStringLiteral("Volume"), volume()},
          {QStringLiteral("CanPlay"), canControl()},
          {QStringLiteral("CanPause"), canControl()},
          {QStringLiteral("CanSeek"), canSeek()},
          {QStringLiteral("CanControl"), canControl()}};
}

void MprisPlayer::AnnounceChanges() {
  const QVariantMap now = Announced();
  QVariantMap changed;
  for (auto property = now.cbegin(); property != now.cend(); ++property) {
    if (announced_.value(property.key()) != property.value()) {
      changed.insert(property.key(), property.value());
    }
  }
  announced_ = now;
  if (changed.isEmpty()) return;
  QDBusMessage signal =
      QDBusMessage::createSignal(path_, QStringLiteral("org.freedesktop.DBus.Properties"),
                                 QStringLiteral("PropertiesChanged"));
  // The arguments are the interface, the changed values, and the names of properties changed
  // without a value, here none.
  signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
  bus_.send(signal);
}

}  // namespace app
