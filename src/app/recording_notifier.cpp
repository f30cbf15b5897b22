#include "app/recording_notifier.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>
#include <filesystem>

#include "platform/code_page.h"

namespace app {

namespace {

constexpr int kServerDecidesTimeout = -1;

// The file's full name, so that it can be found from anywhere.
QString FullName(const std::string& fileName) {
  const auto path = std::filesystem::absolute(platform::PathFromUtf8(fileName)).lexically_normal();
  return QString::fromStdString(platform::PathToUtf8(path));
}

}  // namespace

RecordingNotifier::RecordingNotifier(QDBusConnection sessionBus) : bus_(std::move(sessionBus)) {}

void RecordingNotifier::Ended(playback::RecordingEnd end, const std::string& fileName) const {
  const QString summary =
      end == playback::RecordingEnd::kStartFailed
          ? QStringLiteral("Recording failed: ffmpeg could not be started")
      : end.exitCode != 0
          ? QStringLiteral("Recording failed: ffmpeg ended with exit code %1").arg(end.exitCode)
          : QStringLiteral("Recording ended");
  QDBusMessage notify = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  // The body may be read as markup, where a file name is plain text.
  notify << QStringLiteral("Ondolin") << 0u << QString() << summary
         << FullName(fileName).toHtmlEscaped() << QStringList()
         << QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral(ONDOLIN_DESKTOP_ENTRY_ID)}}
         << kServerDecidesTimeout;
  // Nobody waits for the answer: a desktop without the service just misses the news.
  bus_.send(notify);
}

}  // namespace app
