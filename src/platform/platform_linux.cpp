#include "platform/platform.h"

#include <unistd.h>

#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cstdio>
#include <cstdlib>

namespace platform {

std::string ToSystemCodePage(std::string_view utf8) {
  QStringEncoder encoder(QStringConverter::System);
  const QByteArray bytes =
      encoder.encode(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
  return bytes.toStdString();
}

std::string FromSystemCodePage(std::string_view bytes) {
  QStringDecoder decoder(QStringConverter::System);
  const QString text =
      decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return text.toUtf8().toStdString();
}

bool DebugOutputEnabled() {
  const char* value = std::getenv("ONDOLIN_DEBUG_TRACE");
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

void DebugOutput(std::string_view utf8) {
  if (!DebugOutputEnabled()) return;
  std::fprintf(stderr, "%.*s\n", static_cast<int>(utf8.size()), utf8.data());
}

void CloseSocket(long long socket) { ::close(static_cast<int>(socket)); }

}  // namespace platform
