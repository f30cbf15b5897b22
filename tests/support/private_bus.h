// A D-Bus daemon of the test's own, started from a configuration that starts no
// services, and the test process's connections to it.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <vector>

#include "support/temp_folder.h"

class PrivateBus {
 public:
  // Starts the daemon and waits (ten seconds at most) for its address.
  PrivateBus();
  // Closes the connections and stops the daemon.
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const QString& Address() const { return address_; }
  // A connection of its own, as another program on the bus would have.
  QDBusConnection Connect();

 private:
  TempFolder folder_;
  QProcess daemon_;
  QString address_;
  QStringList connections_;
};

// Calls without blocking the window's thread (whose objects may be the ones called)
// and runs its event loop until the answer arrives, ten seconds at most.
QDBusMessage CallAndWait(const QDBusConnection& bus, const QDBusMessage& call);
// A property read through org.freedesktop.DBus.Properties.Get; invalid on an error.
QVariant ReadProperty(const QDBusConnection& bus, const QString& service, const QString& path,
                      const QString& interface, const QString& name);

// The signals of one name on a bus, as they arrive.
class SignalLog : public QObject {
  Q_OBJECT

 public:
  SignalLog(QDBusConnection bus, const QString& path, const QString& interface,
            const QString& name);

  std::vector<QDBusMessage> messages;

 public Q_SLOTS:
  void Record(const QDBusMessage& message) { messages.push_back(message); }
};
