/*
 * Converts between UTF-16 units and UTF-8 bytes, one code point at a time. Towards UTF-8,
 * surrogate pairs are joined first and AppendUtf8 then writes one to four bytes. The other way,
 * ValidUtf8 repairs the input beforehand, so the decoding loop can rely on complete sequences.
 */
#include "text/utf16.h"

#include "text/utf8.h"

namespace text {

namespace {

// The lead byte tells the length and each later byte carries six bits: 0x3042 becomes E3 81 82.
void AppendUtf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | c >> 6);
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | c >> 12);
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | c >> 18);
    text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string Utf8FromUtf16(std::u16string_view units) {
  if (units.starts_with(u'\uFEFF')) units.remove_prefix(1);
  std::string text;
  // Three bytes a unit is enough: a pair takes two units but gives only four bytes.
  text.reserve(units.size() * 3);
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The increment also steps over the low
      // half, which would otherwise be seen again as a lone surrogate.
      AppendUtf8(text, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (units[++i] - 0xDC00));
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      text += '?';
    } else {
      AppendUtf8(text, unit);
    }
  }
  return text;
}

std::u16string Utf16FromUtf8(std::string_view utf8) {
  const std::string valid = ValidUtf8(utf8);
  std::u16string units;
  units.reserve(valid.size());
  for (size_t i = 0; i < valid.size();) {
    const auto lead = static_cast<unsigned char>(valid[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask strips the length bits from the lead byte; for length 3 it is 0x0F.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k)
      c = c << 6 | (static_cast<unsigned char>(valid[i + k]) & 0x3F);
    i += length;
    if (c < 0x10000) {
      units += static_cast<char16_t>(c);
    } else {
      // The ten upper bits go into the high half, the ten lower into the low one: 0x1F600 becomes
      // D83D DE00.
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return units;
}

}  // namespace text
