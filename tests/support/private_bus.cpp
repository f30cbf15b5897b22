/*
 * Starts a dbus-daemon from a configuration written to a temporary folder, reads the bus address
 * from its standard output and opens named connections to that address. CallAndWait makes an
 * asynchronous call look like a plain one by running a local event loop, and ReadProperty is built
 * on it. SignalLog hooks its slot to a signal, so its list grows while an event loop runs in its
 * thread.
 */
#include "support/private_bus.h"

#include <QCoreApplication>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

constexpr int kDeadlineMilliseconds = 10'000;

// Anyone may own any name and call anything; no service directory, so that nothing
// installed on the machine is started on the test's bus.
constexpr const char* kConfiguration = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

PrivateBus::PrivateBus() {
  const QString folder = QString::fromStdString(folder_.Path().string());
  // The folder takes the place of %1, so the daemon puts its socket there too.
  const auto configuration = folder_.Write(
      "bus.conf", QString::fromLatin1(kConfiguration).arg(folder).toStdString());
  daemon_.setProcessChannelMode(QProcess::SeparateChannels);
  daemon_.setStandardErrorFile(QProcess::nullDevice());
  daemon_.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                 QStringLiteral("--config-file=") + QString::fromStdString(configuration.string())});
  QElapsedTimer clock;
  clock.start();
  // Waits in slices of 100 ms, so that a daemon that cannot start or exits early ends the loop
  // soon instead of using up the deadline. A whole line is asked for, since a partial read could
  // cut the address short.
  while (!daemon_.canReadLine() && !clock.hasExpired(kDeadlineMilliseconds) &&
         daemon_.state() != QProcess::NotRunning) {
    daemon_.waitForReadyRead(100);
  }
  address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  if (address_.isEmpty()) throw std::runtime_error("dbus-daemon gave no address");
}

PrivateBus::~PrivateBus() {
  // Qt keeps named connections in a registry of its own, so dropping the QDBusConnection objects
  // alone would not close them.
  for (const QString& name : connections_) QDBusConnection::disconnectFromBus(name);
  daemon_.terminate();
  daemon_.waitForFinished(kDeadlineMilliseconds);
}

QDBusConnection PrivateBus::Connect() {
  // Counts across all PrivateBus objects of the process, because connectToBus hands back the
  // existing connection when a name is used twice.
  static int made = 0;
  const QString name = QStringLiteral("private-bus-") + QString::number(++made);
  connections_.push_back(name);
  return QDBusConnection::connectToBus(address_, name);
}

QDBusMessage CallAndWait(const QDBusConnection& bus, const QDBusMessage& call) {
  QDBusPendingCallWatcher answer(bus.asyncCall(call, kDeadlineMilliseconds));
  QEventLoop loop;
  QObject::connect(&answer, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
  // One second later than the call's own timeout, so that a call without an answer normally ends
  // with its error reply and this timer is only a backstop.
  QTimer::singleShot(kDeadlineMilliseconds + 1000, &loop, &QEventLoop::quit);
  if (!answer.isFinished()) loop.exec();
  EXPECT_TRUE(answer.isFinished()) << call.member().toStdString();
  return answer.reply();
}

QVariant ReadProperty(const QDBusConnection& bus, const QString& service, const QString& path,
                      const QString& interface, const QString& name) {
  QDBusMessage get = QDBusMessage::createMethodCall(
      service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << interface << name;
  const QDBusMessage reply = CallAndWait(bus, get);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  // Get wraps the value in a D-Bus variant, which has to be unpacked to reach the value itself.
  return reply.arguments().front().value<QDBusVariant>().variant();
}

SignalLog::SignalLog(QDBusConnection bus, const QString& path, const QString& interface,
                     const QString& name) {
  // The empty service name matches signals from any sender.
  bus.connect(QString(), path, interface, name, this, SLOT(Record(QDBusMessage)));
}
