#include "net/traffic_trace.h"

#include <QDateTime>
#include <QLocale>

#include "platform/platform.h"

namespace catalogue {

namespace {

std::string LocalDateTime() {
  const QDateTime now = QDateTime::currentDateTime();
  const QString date = QLocale::system().toString(now.date(), QLocale::ShortFormat);
  return (date + u' ' + now.time().toString(u"HH:mm:ss")).toStdString();
}

void WriteData(std::string_view direction, std::string_view data) {
  if (!platform::DebugOutputEnabled()) return;
  platform::DebugOutput(std::string(direction) + " " + LocalDateTime() + ": " +
                        MarkLineBreaks(data));
}

}  // namespace

std::string MarkLineBreaks(std::string_view data) {
  std::string marked;
  marked.reserve(data.size());
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') {
      marked += "<EOL>";
      ++i;
    } else if (data[i] == '\r') {
      marked += "<CR>";
    } else if (data[i] == '\n') {
      marked += "<LF>";
    } else {
      marked += data[i];
    }
  }
  return marked;
}

void TrafficTrace::Connected() const { platform::DebugOutput("Stat 接続しました。"); }
void TrafficTrace::Disconnected() const { platform::DebugOutput("Stat 接続解除されました。"); }
void TrafficTrace::Sent(std::string_view data) const { WriteData("Sent", data); }
void TrafficTrace::Received(std::string_view data) const { WriteData("Recv", data); }

}  // namespace catalogue
