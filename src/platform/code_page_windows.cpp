/*
 * Converts text between UTF-8 and the ANSI code page by way of UTF-16, the form Windows converts
 * code pages to and from. Widen and Narrow ask the system twice, first for the size and then for
 * the text; the functions below them choose the code pages.
 */
#include <windows.h>

#include "platform/code_page.h"
#include "platform/windows_text.h"

namespace platform {

namespace {

std::wstring Widen(std::string_view text, UINT codePage) {
  // The system call treats a zero length as an error.
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  // The length is explicit, so no terminator is needed or counted: the two UTF-8 bytes of "é" give
  // size 1.
  const int size = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), length, wide.data(), size);
  return wide;
}

// Without best fit, a character the code page lacks becomes its default character
// instead of a look-alike (an "é" is not quietly turned into an "e").
std::string Narrow(std::wstring_view wide, UINT codePage) {
  if (wide.empty()) return {};
  // For UTF-8 the system refuses this flag, and the conversion would fail.
  const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int length = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), length, text.data(), size, nullptr, nullptr);
  return text;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) { return Widen(utf8, CP_UTF8); }
std::string Utf8FromWide(std::wstring_view wide) { return Narrow(wide, CP_UTF8); }

std::string SystemErrorText(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer, length);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
  // A code without a message, say 12345, becomes "error 12345".
  if (text.empty()) return "error " + std::to_string(error);
  return Utf8FromWide(text);
}

std::string ToSystemCodePage(std::string_view utf8) { return Narrow(WideFromUtf8(utf8), CP_ACP); }

std::string FromSystemCodePage(std::string_view bytes) {
  return Utf8FromWide(Widen(bytes, CP_ACP));
}

char PathSeparator() { return '\\'; }

}  // namespace platform
