// The core keeps text as UTF-8 in std::string; Qt keeps it as UTF-16 in QString.
#pragma once

#include <QString>
#include <string>
#include <string_view>

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

inline QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The bytes read as UTF-8 the way Qt's decoder reads them, straight from UTF-8 to
// UTF-8 (no UTF-16 copy) into a text allocated once at its size: a leading
// byte-order mark is dropped, a byte that starts no well-formed sequence becomes
// U+FFFD, and decoding goes on at the byte after it.
std::string ValidUtf8(std::string_view bytes);
