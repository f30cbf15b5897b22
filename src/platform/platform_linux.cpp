#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <unistd.h>

#include <QSettings>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/platform.h"
#include "text/utf8.h"

namespace platform {

std::string ToSystemCodePage(std::string_view utf8) {
  QStringEncoder encoder(QStringConverter::System);
  const QByteArray bytes = encoder.encode(FromUtf8(utf8));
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

std::optional<std::string> ReadMachineSetting(std::string_view organisation,
                                              std::string_view application, std::string_view name) {
  const char* configured = std::getenv("XDG_CONFIG_DIRS");
  const QString folders = configured != nullptr && *configured != '\0'
                              ? QString::fromLocal8Bit(configured)
                              : QStringLiteral("/etc/xdg");
  const QString relative =
      QString::fromStdString(std::string(organisation) + '/' + std::string(application) + ".conf");
  for (const QString& folder : folders.split(u':', Qt::SkipEmptyParts)) {
    const QString file = folder + u'/' + relative;
    if (!std::filesystem::is_regular_file(file.toStdString())) continue;
    // Qt's INI reader on the explicit path: the same syntax as QSettings' native
    // format here, without its search folders, which Qt fixes at first use.
    const QSettings settings(file, QSettings::IniFormat);
    return settings.value(QString::fromStdString(std::string(name))).toString().toStdString();
  }
  return std::nullopt;
}

std::string LibraryFolder(const std::string& libraryName) {
  void* library = dlopen(libraryName.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) return {};
  char origin[PATH_MAX] = {};
  const bool found = dlinfo(library, RTLD_DI_ORIGIN, origin) == 0;
  dlclose(library);
  return found ? std::string(origin) : std::string();
}

std::string FixedFfmpegFolder() { return "/usr/bin"; }
std::string_view ProgramFileEnding() { return ""; }
char PathSeparator() { return '/'; }

std::vector<std::string> ExtraFontFiles() {
  return {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"};
}

void CloseSocket(long long socket) { ::close(static_cast<int>(socket)); }

}  // namespace platform
