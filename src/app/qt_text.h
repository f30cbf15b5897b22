// The core keeps text as UTF-8 in std::string; Qt keeps it as UTF-16 in QString.
#pragma once

#include <QString>
#include <string_view>

namespace app {

inline QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace app
