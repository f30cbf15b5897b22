/*
 * Builds the https addresses of the new-arrivals and series documents; the host goes in as given,
 * while the ids pass through PercentEncode so that a character such as & cannot split the query.
 */
#include "catalogue/catalogue_address.h"

namespace catalogue {

std::string NewArrivalsAddress(std::string_view host) {
  return "https://" + std::string(host) + "/radio-api/app/v1/web/ondemand/corners/new_arrivals";
}

std::string SeriesAddress(std::string_view host, std::string_view siteId,
                          std::string_view cornerSiteId) {
  return "https://" + std::string(host) +
         "/radio-api/app/v1/web/ondemand/series?site_id=" + PercentEncode(siteId) +
         "&corner_site_id=" + PercentEncode(cornerSiteId);
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    // Unsigned, because a negative char would index outside kHex below. Each byte of a multi-byte
    // character is escaped by itself: C3 A9 becomes %C3%A9.
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                            byte == '_' || byte == '~';
    if (unreserved) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

}  // namespace catalogue
