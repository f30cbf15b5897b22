// Stand-ins for the desktop's services that the window talks to, each on a bus of
// the test's own: logind's sleep locks and the notification service.
#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <vector>

// org.freedesktop.login1's Inhibit: each lock is a pipe whose writing end goes to
// the caller; the lock is held until every copy of that end is closed.
class FakeLogind : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

 public:
  explicit FakeLogind(QDBusConnection bus);
  ~FakeLogind() override;

  struct Lock {
    QStringList arguments;  // what, who, why, mode
    int readingEnd;
  };
  const std::vector<Lock>& Locks() const { return locks_; }
  // The reasons (why) of the locks held now, oldest first.
  QStringList HeldReasons() const;

 public Q_SLOTS:
  QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                  const QString& mode);

 private:
  std::vector<Lock> locks_;
};

// org.freedesktop.Notifications' Notify, recorded.
class FakeNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  explicit FakeNotifications(QDBusConnection bus);

  struct Notification {
    QString appName;
    QString summary;
    QString body;
    QVariantMap hints;
  };
  std::vector<Notification> received;

 public Q_SLOTS:
  uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
              const QString& summary, const QString& body, const QStringList& actions,
              const QVariantMap& hints, int expireTimeout);
};
