/*
 * Builds the https addresses of the catalogue's two documents and recognises addresses of that
 * form. Building joins the scheme, the host as given and a fixed path, with ids percent-encoded;
 * checking peels off the same pieces in the same order, using the same constants, so a changed
 * path changes both sides at once. Nothing on the building side checks the host: that is left to
 * IsCatalogueHost, or to IsCatalogueAddress on the finished text.
 */
#include "documents/catalogue_address.h"

#include <algorithm>
#include <charconv>

#include "text/split.h"

namespace documents {

namespace {

constexpr std::string_view kNewArrivalsPath = "/radio-api/app/v1/web/ondemand/corners/new_arrivals";
constexpr std::string_view kSeriesPath = "/radio-api/app/v1/web/ondemand/series?site_id=";
constexpr std::string_view kCornerSiteIdPart = "&corner_site_id=";

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsHexDigit(char c) {
  return IsAsciiDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool IsUnreserved(char c) {
  return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

template <class Predicate>
bool AllOf(std::string_view text, Predicate predicate) {
  return std::all_of(text.begin(), text.end(), predicate);
}

// A whole number from min to max written in at most maxDigits decimal digits.
bool IsNumberInRange(std::string_view text, int min, int max, size_t maxDigits) {
  // The length limit comes before the conversion and keeps the value within an int: a port's five
  // digits reach 99999 at most. Leading zeros count as digits, so "00080" passes and "000080" does
  // not.
  if (text.empty() || text.size() > maxDigits || !AllOf(text, IsAsciiDigit)) return false;
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value >= min && value <= max;
}

// Dot-separated labels of letters, digits and hyphens; when every label is a
// number, the name is read as an IPv4 address and must be one.
bool IsHostName(std::string_view name) {
  if (name.empty() || name.size() > 253) return false;
  bool ipv4 = true;  // so far every label a number from 0 to 255
  size_t labels = 0;
  for (const std::string_view label : text::SplitAt(name, '.')) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-' ||
        !AllOf(label, [](char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-'; }))
      return false;
    ipv4 = ipv4 && IsNumberInRange(label, 0, 255, 3);
    ++labels;
  }
  const bool numeric = AllOf(name, [](char c) { return IsAsciiDigit(c) || c == '.'; });
  return !numeric || (ipv4 && labels == 4);
}

// The inside of an IPv6 literal's brackets: hexadecimal groups, colons and, for an
// embedded IPv4 address, dots. What the network layer then makes of it is its own.
bool IsIpv6Literal(std::string_view text) {
  return text.size() >= 2 && text.size() <= 45 && text.find(':') != std::string_view::npos &&
         AllOf(text, [](char c) { return IsHexDigit(c) || c == ':' || c == '.'; });
}

// Unreserved characters and %XX, as PercentEncode writes them.
bool IsPercentEncoded(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsUnreserved(text[i])) continue;
    // Both hex digits must lie inside the text: "%41" passes, "%4" fails on the length before
    // either digit is read.
    if (text[i] != '%' || i + 2 >= text.size() || !IsHexDigit(text[i + 1]) ||
        !IsHexDigit(text[i + 2]))
      return false;
    i += 2;
  }
  return true;
}

}  // namespace

std::string NewArrivalsAddress(std::string_view host) {
  return std::string(kCatalogueScheme) + std::string(host) + std::string(kNewArrivalsPath);
}

std::string SeriesAddress(std::string_view host, std::string_view siteId,
                          std::string_view cornerSiteId) {
  return std::string(kCatalogueScheme) + std::string(host) + std::string(kSeriesPath) +
         PercentEncode(siteId) + std::string(kCornerSiteIdPart) + PercentEncode(cornerSiteId);
}

HostAndPort SplitHostAndPort(std::string_view host) {
  // In "[::1]:8080" the search starts at the closing bracket, index 4, and finds the port's colon
  // at 5. An unclosed bracket gives npos, which the min turns into the text's end, so no port is
  // split off.
  const size_t nameEnd = host.starts_with('[') ? host.find(']') : 0;
  const size_t colon = host.find(':', std::min(nameEnd, host.size()));
  if (colon == std::string_view::npos) return {host, std::nullopt};
  return {host.substr(0, colon), host.substr(colon + 1)};
}

bool IsCatalogueHost(std::string_view host) {
  const auto [name, port] = SplitHostAndPort(host);
  const bool nameValid = name.starts_with('[') ? name.size() >= 2 && name.ends_with(']') &&
                                                     IsIpv6Literal(name.substr(1, name.size() - 2))
                                               : IsHostName(name);
  return nameValid && (!port || IsNumberInRange(*port, 1, 65535, 5));
}

bool IsCatalogueAddress(std::string_view address) {
  if (!address.starts_with(kCatalogueScheme)) return false;
  address.remove_prefix(kCatalogueScheme.size());
  // A query, fragment or user part placed before the first slash falls into the host text, where
  // IsCatalogueHost refuses its characters.
  const size_t pathStart = address.find('/');
  if (pathStart == std::string_view::npos || !IsCatalogueHost(address.substr(0, pathStart)))
    return false;
  const std::string_view path = address.substr(pathStart);
  if (path == kNewArrivalsPath) return true;
  if (!path.starts_with(kSeriesPath)) return false;
  const std::string_view ids = path.substr(kSeriesPath.size());
  // Neither id can hold a bare "&", so the first match is the separator, and a second one makes
  // the last check fail.
  const size_t split = ids.find(kCornerSiteIdPart);
  return split != std::string_view::npos && IsPercentEncoded(ids.substr(0, split)) &&
         IsPercentEncoded(ids.substr(split + kCornerSiteIdPart.size()));
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    // A plain char may be signed, and shifting a negative one would index outside kHex. The byte
    // 0xC3 becomes "%C3".
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnreserved(c)) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

}  // namespace documents
