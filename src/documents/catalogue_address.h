// Where the catalogue lives and the addresses of its two documents.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace documents {

// The host when no cataloguehost.txt names one: the build's ONDOLIN_CATALOGUE_HOST,
// by default the demo catalogue service on this machine.
inline constexpr std::string_view kDefaultCatalogueHost = ONDOLIN_DEFAULT_CATALOGUE_HOST;

std::string NewArrivalsAddress(std::string_view host);

// The ids go into the query percent-encoded, so that no id can change the request.
std::string SeriesAddress(std::string_view host, std::string_view siteId,
                          std::string_view cornerSiteId);

// The only scheme the transport (net/http_client.h) takes.
inline constexpr std::string_view kCatalogueScheme = "https://";

// A host text cut at the colon before its port; an [IPv6] address keeps its
// brackets, and the colons inside them are its own.
struct HostAndPort {
  std::string_view name;
  std::optional<std::string_view> port;  // none without a colon
};
HostAndPort SplitHostAndPort(std::string_view host);

// A host name, an IPv4 address or an [IPv6] address, optionally with ":port".
bool IsCatalogueHost(std::string_view host);

// An address that NewArrivalsAddress or SeriesAddress builds from a catalogue host,
// and nothing else: a host text holding a path, a query, a fragment or a NUL would
// otherwise turn into a request for another address.
bool IsCatalogueAddress(std::string_view address);

// RFC 3986: every byte but the unreserved characters as %XX.
std::string PercentEncode(std::string_view text);

}  // namespace documents
