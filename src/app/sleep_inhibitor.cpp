/*
 * Takes and releases a logind sleep lock without blocking. Hold() records the wish, Ask() sends a
 * request, and Answered() keeps the lock or asks again when the wish has changed meanwhile. At
 * most one request is under way, marked by a non-empty asked_.
 */
#include "app/sleep_inhibitor.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace app {

SleepInhibitor::SleepInhibitor(QDBusConnection systemBus) : bus_(std::move(systemBus)) {}

void SleepInhibitor::Hold(const QString& reason) {
  wanted_ = reason;
  if (wanted_.isEmpty()) {
    lock_ = {};
    held_.clear();
    return;
  }
  if (wanted_ != held_ && asked_.isEmpty()) Ask();
}

void SleepInhibitor::Ask() {
  asked_ = wanted_;
  QDBusMessage inhibit = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
  inhibit << QStringLiteral("sleep") << QStringLiteral("Ondolin") << asked_
          << QStringLiteral("block");
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(inhibit), &answers_);
  // With answers_ as context, the connection ends when that member is destroyed, so the captured
  // this is not used afterwards.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &answers_,
                   [this, reason = asked_](QDBusPendingCallWatcher* answer) {
                     answer->deleteLater();
                     const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *answer;
                     Answered(reason, reply.isValid() ? reply.value() : QDBusUnixFileDescriptor());
                   });
}

void SleepInhibitor::Answered(const QString& reason, const QDBusUnixFileDescriptor& lock) {
  asked_.clear();
  if (!lock.isValid()) return;  // no logind, or it refused: try again at the next change
  // If the wish was withdrawn while logind answered, the new descriptor is not stored, and closing
  // its last copy releases that lock.
  if (reason == wanted_) {
    lock_ = lock;  // lets an earlier lock go
    held_ = reason;
  } else if (!wanted_.isEmpty() && wanted_ != held_) {
    Ask();  // the wish changed while logind answered
  }
}

}  // namespace app
