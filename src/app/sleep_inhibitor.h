// Keeps the machine from sleeping while the window plays or records: a "sleep" lock
// of logind (org.freedesktop.login1) on the system bus, held as a file descriptor
// that logind watches. Without logind nothing happens, and nothing is said.
#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

namespace app {

class SleepInhibitor {
 public:
  explicit SleepInhibitor(QDBusConnection systemBus);
  SleepInhibitor(const SleepInhibitor&) = delete;
  SleepInhibitor& operator=(const SleepInhibitor&) = delete;

  // Holds a lock with this reason from now on; empty text lets the lock go. Asking
  // logind does not wait: the lock is held once its answer arrives.
  void Hold(const QString& reason);

 private:
  void Ask();
  void Answered(const QString& reason, const QDBusUnixFileDescriptor& lock);

  QDBusConnection bus_;
  QString wanted_;                // the reason the lock should carry now, or none
  QString held_;                  // the reason of the lock held, or none
  QString asked_;                 // the reason of the request under way, or none
  QDBusUnixFileDescriptor lock_;  // closed when the last copy goes
  QObject answers_;               // receives logind's answers while this lives
};

}  // namespace app
