// The catalogue's HTTP client: one connection that stays open from a download
// until Disconnect. Every request is a plain HTTP/1.1 GET over TLS 1.2 and IPv4;
// error statuses and redirects come back as ordinary responses. A stalled
// connection and an oversized body end the request (HttpLimits).
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "net/http_error.h"
#include "net/tls_connection.h"
#include "net/traffic_trace.h"

namespace catalogue {

// How long a request may wait and how much it may take.
struct HttpLimits {
  // Connecting, the TLS handshake included.
  std::chrono::milliseconds connectTimeout = std::chrono::seconds(30);
  // No byte received for this long ends a transfer; a slow one that keeps moving
  // goes on however long it takes.
  std::chrono::milliseconds stallTimeout = std::chrono::seconds(60);
  // A larger body ends the transfer as soon as it passes the cap (EBodyTooLarge).
  size_t maxBodyBytes = size_t{64} << 20;
};

class HttpClient {
 public:
  // caFile: the certificate authorities to trust; none means the system's trust
  // store, which SSL_CERT_FILE or SSL_CERT_DIR replace.
  explicit HttpClient(std::optional<std::string> caFile = std::nullopt, HttpLimits limits = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The response body of an https:// url, whatever the status. Throws HttpError.
  std::string Get(const std::string& url);
  void Disconnect();
  // Ends the request under way on another thread, if any, within about a second
  // (EAbandoned), and every later one at once: for a client about to go.
  void Abandon();

 private:
  struct Target;
  void Connect(const Target& target);
  // The body, or none when a kept connection turned out to be closed before
  // anything came back: the request may then go again on a new one.
  std::optional<std::string> Exchange(const Target& target, bool keptConnection);

  std::optional<std::string> caFile_;
  HttpLimits limits_;
  std::unique_ptr<TlsContext> context_;
  std::unique_ptr<TlsConnection> connection_;
  std::string connectedTo_;  // the host and port of the connection
  TrafficTrace trace_;
  std::atomic<bool> abandoned_ = false;
};

}  // namespace catalogue
