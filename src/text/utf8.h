// The core keeps text as UTF-8 in std::string.
#pragma once

#include <string>
#include <string_view>

namespace text {

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The bytes read as UTF-8 into a text allocated once at its size: a leading
// byte-order mark is dropped (the one place that drops it: callers need not), a byte
// that starts no well-formed sequence becomes U+FFFD, and decoding goes on at the
// byte after it. This is how Qt's decoder reads UTF-8, which the program used before.
std::string ValidUtf8(std::string_view bytes);

}  // namespace text
