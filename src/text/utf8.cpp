#include "text/utf8.h"

namespace text {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed sequence that starts at bytes[at], or 0 when the
// byte there starts none: a stray continuation byte, a lead byte that can only
// start an overlong form or a code point above U+10FFFF, a sequence cut short by
// another byte or the end, an overlong form, or a surrogate.
size_t SequenceLength(std::string_view bytes, size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[at + i]);
    if (!IsContinuation(next)) return 0;
    value = value << 6 | (next & 0x3Fu);
  }
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  return value >= least && value <= 0x10FFFF && !surrogate ? length : 0;
}

// Calls onRun for every run of well-formed bytes and onInvalid for every byte that
// starts no well-formed sequence, in order.
template <class OnRun, class OnInvalid>
void ForEachRun(std::string_view bytes, OnRun onRun, OnInvalid onInvalid) {
  size_t runStart = 0;
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t length =
        static_cast<unsigned char>(bytes[at]) < 0x80 ? 1 : SequenceLength(bytes, at);
    if (length > 0) {
      at += length;
      continue;
    }
    onRun(bytes.substr(runStart, at - runStart));
    onInvalid();
    runStart = ++at;  // the next byte starts afresh, whatever it is
  }
  onRun(bytes.substr(runStart));
}

// The length of the text ValidUtf8 makes of bytes, which hold no byte-order mark.
size_t ValidLength(std::string_view bytes) {
  size_t length = 0;
  ForEachRun(
      bytes, [&length](std::string_view run) { length += run.size(); },
      [&length] { length += kReplacementCharacter.size(); });
  return length;
}

// The text of bytes with each byte that starts no well-formed sequence replaced,
// allocated once at its length and room more: a text that had to grow would for a
// moment need its old and its new buffer.
std::string Repaired(std::string_view bytes, size_t length, size_t room) {
  std::string text;
  text.reserve(length + room);
  ForEachRun(
      bytes, [&text](std::string_view run) { text.append(run); },
      [&text] { text.append(kReplacementCharacter); });
  return text;
}

}  // namespace

std::string ValidUtf8(std::string_view bytes) {
  if (bytes.starts_with(kUtf8ByteOrderMark)) bytes.remove_prefix(kUtf8ByteOrderMark.size());
  const size_t length = ValidLength(bytes);
  if (length == bytes.size()) return std::string(bytes);  // nothing to repair
  return Repaired(bytes, length, 0);
}

void MakeValidUtf8(std::string& bytes) {
  if (std::string_view(bytes).starts_with(kUtf8ByteOrderMark))
    bytes.erase(0, kUtf8ByteOrderMark.size());
  const size_t length = ValidLength(bytes);
  if (length == bytes.size()) return;
  bytes = Repaired(bytes, length, bytes.capacity() - bytes.size());
}

std::string_view LeadingBytes(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t end = maxBytes;
  while (end > 0 && IsContinuation(static_cast<unsigned char>(text[end]))) --end;
  return text.substr(0, end);
}

std::string_view TrailingBytes(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t start = text.size() - maxBytes;
  while (start < text.size() && IsContinuation(static_cast<unsigned char>(text[start]))) ++start;
  return text.substr(start);
}

std::string ShortenedInTheMiddle(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  if (maxBytes <= kCutMark.size()) return std::string(LeadingBytes(text, maxBytes));
  const size_t kept = maxBytes - kCutMark.size();
  const size_t start = kept / 3;
  return std::string(LeadingBytes(text, start)) + std::string(kCutMark) +
         std::string(TrailingBytes(text, kept - start));
}

}  // namespace text
