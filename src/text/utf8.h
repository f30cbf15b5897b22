// The core keeps text as UTF-8 in std::string; Qt keeps it as UTF-16 in QString.
#pragma once

#include <QString>
#include <string>
#include <string_view>

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

inline QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The bytes read as UTF-8 the way a decoder reads them: every invalid sequence
// becomes U+FFFD.
inline std::string ValidUtf8(std::string_view bytes) { return FromUtf8(bytes).toStdString(); }
