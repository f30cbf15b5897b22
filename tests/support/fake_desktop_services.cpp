#include "support/fake_desktop_services.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>

namespace {

void Serve(QDBusConnection& bus, const QString& name, const QString& path, QObject* object) {
  // The object is registered before the name, so a caller that sees the name finds the object
  // there.
  if (!bus.registerObject(path, object, QDBusConnection::ExportAllSlots) ||
      !bus.registerService(name)) {
    throw std::runtime_error("cannot serve " + name.toStdString());
  }
}

}  // namespace

FakeLogind::FakeLogind(QDBusConnection bus) {
  Serve(bus, QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        this);
}

FakeLogind::~FakeLogind() {
  for (const Lock& lock : locks_) close(lock.readingEnd);
}

QDBusUnixFileDescriptor FakeLogind::Inhibit(const QString& what, const QString& who,
                                            const QString& why, const QString& mode) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  locks_.push_back(Lock{{what, who, why, mode}, ends[0]});
  const QDBusUnixFileDescriptor writingEnd(ends[1]);  // a copy, sent with the answer
  // This end must go too, or the pipe would never hang up and the lock would look held for good.
  close(ends[1]);
  return writingEnd;
}

QStringList FakeLogind::HeldReasons() const {
  QStringList reasons;
  for (const Lock& lock : locks_) {
    pollfd watched{lock.readingEnd, POLLIN, 0};
    // A pipe whose writers are all gone reads as hung up.
    if (poll(&watched, 1, 0) == 0) reasons.push_back(lock.arguments.at(2));
  }
  return reasons;
}

FakeNotifications::FakeNotifications(QDBusConnection bus) {
  Serve(bus, QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"), this);
}

uint FakeNotifications::Notify(const QString& appName, uint, const QString&,
                               const QString& summary, const QString& body, const QStringList&,
                               const QVariantMap& hints, int) {
  received.push_back(Notification{appName, summary, body, hints});
  // Ids count from 1. The id to replace is ignored, so a replacement is recorded as one more
  // entry.
  return static_cast<uint>(received.size());
}
