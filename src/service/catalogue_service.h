// The catalogue service: answers the program's two catalogue requests over HTTPS
// from a data folder, and serves the episodes' audio as HLS over plain HTTP.
//
// Data folder layout:
//   new_arrivals.json                      the new-arrivals document
//   series/<site_id>_<corner_site_id>.json one series document per series
//   <document>.head (optional, beside a document): first line the status code,
//     further lines "Name: value" headers; the body is served as it stands
//   streams/                               served under /streams/ on the stream port
// Documents are served as they stand, but for stream addresses relative to the
// service ("/streams/..."), which are served whole, on the stream port.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace service {

// The loopback addresses the service may listen on: it serves this machine only.
inline constexpr const char* kIpv4Loopback = "127.0.0.1";
inline constexpr const char* kIpv6Loopback = "::1";

struct ServiceOptions {
  std::string address = kIpv4Loopback;  // kIpv4Loopback or kIpv6Loopback
  int port = 8443;                      // 0 picks a free port
  std::filesystem::path dataDir;
  std::filesystem::path certDir;     // ca.pem, server.pem, server-key.pem
  int streamPort = 8480;             // only with a streams/ folder; 0 picks a free port
  std::filesystem::path requestLog;  // one JSON line per request, streams included, when set
};

// The document name that answers a request, or none when no document does.
std::optional<std::string> DocumentNameFor(const std::string& path, const std::string& siteId,
                                           const std::string& cornerSiteId);

// Runs until the process is stopped. Prints "listening on https://localhost:N" on
// out once it accepts connections, followed by " (streams on http://127.0.0.1:M)"
// when it serves streams; returns non-zero with a message on err when it cannot
// start.
int RunCatalogueService(const ServiceOptions& options, std::ostream& out, std::ostream& err);

}  // namespace service
