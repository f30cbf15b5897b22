/*
 * Checks and takes apart the values of playlist tags, giving none where a text does not fit as a
 * whole. ReadAttributes splits a list into names and values, which FindAttribute then looks up;
 * both give views into the caller's text and copy nothing.
 */
#include "documents/playlist_values.h"

#include <algorithm>

namespace documents {

namespace {

bool IsAttributeName(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    return IsDecimalDigit(c) || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

bool IsHexDigit(char c) {
  return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::optional<double> ReadDecimalFloat(std::string_view text) {
  // from_chars alone would take "inf", "nan" and a sign.
  if (std::ranges::count(text, '.') > 1 ||
      !std::ranges::all_of(text, [](char c) { return IsDecimalDigit(c) || c == '.'; })) {
    return std::nullopt;
  }
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  // Empty text and a lone "." end here, as does a number too large for a double.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// One malformed pair voids the whole list, while an empty list gives an empty vector.
// METHOD=AES-128,URI="a,b" gives two attributes, the second with the value a,b.
std::optional<std::vector<Attribute>> ReadAttributes(std::string_view list) {
  std::vector<Attribute> attributes;
  size_t at = 0;
  while (at < list.size()) {
    // min turns npos into the size, so the substr below stays in range.
    at = std::min(list.find_first_not_of(' ', at), list.size());
    const size_t equals = std::min(list.find('=', at), list.size());
    Attribute attribute{list.substr(at, equals - at), {}};
    if (equals == list.size() || !IsAttributeName(attribute.name)) return std::nullopt;
    at = equals + 1;
    size_t end = 0;
    if (at < list.size() && list[at] == '"') {
      const size_t close = list.find('"', at + 1);
      if (close == std::string_view::npos) return std::nullopt;
      attribute.value = list.substr(at + 1, close - at - 1);
      end = close + 1;
      // After a closing quote only a comma or the end may follow.
      if (end < list.size() && list[end] != ',') return std::nullopt;
    } else {
      end = std::min(list.find(',', at), list.size());
      attribute.value = list.substr(at, end - at);
    }
    attributes.push_back(attribute);
    // Steps over the comma, or one past the end, which stops the loop.
    at = end + 1;
  }
  return attributes;
}

std::optional<std::string_view> FindAttribute(const std::vector<Attribute>& attributes,
                                              std::string_view name) {
  const auto found = std::ranges::find(attributes, name, &Attribute::name);
  if (found == attributes.end()) return std::nullopt;
  return found->value;
}

bool IsInitialisationVector(std::string_view iv) {
  if (!iv.starts_with("0x") && !iv.starts_with("0X")) return false;
  iv.remove_prefix(2);
  // 32 digits of 4 bits make 128; fewer are taken too, as in "0x1".
  return !iv.empty() && iv.size() <= 32 && std::ranges::all_of(iv, IsHexDigit);
}

}  // namespace documents
