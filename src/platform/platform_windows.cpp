#include "platform/platform.h"

#include <winsock2.h>
#include <windows.h>

#include <QString>

namespace platform {

namespace {

std::wstring Widen(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdWString();
}

}  // namespace

std::string ToSystemCodePage(std::string_view utf8) {
  const std::wstring wide = Widen(utf8);
  const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), result.data(), size,
                      nullptr, nullptr);
  return result;
}

std::string FromSystemCodePage(std::string_view bytes) {
  const int size =
      MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), size);
  return QString::fromStdWString(wide).toUtf8().toStdString();
}

bool DebugOutputEnabled() { return true; }

void DebugOutput(std::string_view utf8) { OutputDebugStringW(Widen(utf8).c_str()); }

void CloseSocket(long long socket) { closesocket(static_cast<SOCKET>(socket)); }

}  // namespace platform
