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
// bytes made what ValidUtf8 reads from them, in their own buffer when they are
// well-formed (a document of many megabytes is then never copied), else in a new one
// at its size, the old one freed as soon as it is read. The room the buffer had
// beyond the bytes is kept either way.
void MakeValidUtf8(std::string& bytes);

// The longest start of text, at most maxBytes long, that ends on a character boundary.
std::string_view LeadingBytes(std::string_view text, size_t maxBytes);
// The longest end of text, at most maxBytes long, that starts on a character boundary.
std::string_view TrailingBytes(std::string_view text, size_t maxBytes);
// text when it is at most maxBytes long; else its start and its end joined by
// kCutMark, at most maxBytes in all and cut on character boundaries, the end kept the
// longer, where a message names its cause.
inline constexpr std::string_view kCutMark = " \xE2\x80\xA6 ";  // " … "
std::string ShortenedInTheMiddle(std::string_view text, size_t maxBytes);

}  // namespace text
