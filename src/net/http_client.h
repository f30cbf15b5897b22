// The catalogue's HTTP client: one libcurl handle whose connection stays open from
// a download until Disconnect. Every request is a plain HTTP/1.1 GET over TLS 1.2,
// to an IPv4 or IPv6 host, through the proxy that https_proxy names unless no_proxy
// exempts the host; error statuses and redirects come back as ordinary responses.
// A stalled connection, an oversized header section and an oversized body end the
// request (HttpLimits).
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "net/http_error.h"
#include "net/traffic_trace.h"

namespace net {

// How long a request may wait and how much it may take.
struct HttpLimits {
  // Connecting, the TLS handshake included.
  std::chrono::milliseconds connectTimeout = std::chrono::seconds(30);
  // No byte received for this long ends a transfer; a slow one that keeps moving
  // goes on however long it takes. Counted in whole seconds.
  std::chrono::milliseconds stallTimeout = std::chrono::seconds(60);
  // A larger body ends the transfer as soon as it passes the cap (EBodyTooLarge).
  size_t maxBodyBytes = size_t{64} << 20;
};

inline constexpr std::string_view kHttpsScheme = "https://";

// The room a body's buffer keeps beyond the body, for a reader that ends the text
// with bytes of its own (the JSON reader's encoding check reads three past its end):
// the body then becomes its text without being copied.
inline constexpr size_t kBodySpareBytes = 3;

// The status line and header fields of a response may take this much in all.
inline constexpr size_t kMaxHeaderBytes = size_t{256} << 10;

class HttpClient {
 public:
  // caFile: the certificate authorities to trust; none means the system's trust
  // store, which SSL_CERT_FILE or SSL_CERT_DIR replace.
  explicit HttpClient(std::optional<std::string> caFile = std::nullopt, HttpLimits limits = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The response body of an https:// url, whatever the status, with room for
  // kBodySpareBytes more. Throws HttpError.
  std::string Get(const std::string& url);
  // The status code of the response the last Get returned (0 before any), for a
  // caller to whom an error status is a failure.
  long LastStatus() const { return lastStatus_; }
  void Disconnect();
  // Ends the request under way on another thread, if any, within about a second
  // (EAbandoned), and every later one at once: for a client about to go.
  void Abandon();

 private:
  friend struct CurlCallbacks;
  void* EnsureHandle();

  std::optional<std::string> caFile_;
  HttpLimits limits_;
  void* handle_ = nullptr;   // CURL*
  void* headers_ = nullptr;  // curl_slist*
  TrafficTrace trace_;
  bool socketOpening_ = false;
  long lastStatus_ = 0;
  std::atomic<bool> abandoned_ = false;
};

}  // namespace net
