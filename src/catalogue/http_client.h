// The catalogue's HTTP client: one libcurl handle whose connection stays open from
// a download until Disconnect. Every request is a plain HTTP/1.1 GET over TLS 1.2
// and IPv4; error statuses and redirects come back as ordinary responses. A stalled
// connection and an oversized body end the request (HttpLimits).
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include "catalogue/traffic_trace.h"

namespace catalogue {

// A request that did not produce a response. className names the kind of failure
// and is all the user is shown.
class HttpError : public std::runtime_error {
 public:
  HttpError(std::string className, const std::string& detail)
      : std::runtime_error(detail), className_(std::move(className)) {}
  const std::string& ClassName() const { return className_; }

 private:
  std::string className_;
};

// The CA bundle named by SSL_CERT_FILE, the OpenSSL convention that libcurl does
// not read by itself; none means the system's trust store.
std::optional<std::string> CaFileFromEnvironment();

// How long a request may wait and how much it may take.
struct HttpLimits {
  // Connecting, the TLS handshake included.
  std::chrono::milliseconds connectTimeout = std::chrono::seconds(30);
  // No byte received for this long ends a transfer; a slow one that keeps moving
  // goes on however long it takes.
  std::chrono::seconds stallTimeout = std::chrono::seconds(60);
  // A larger body ends the transfer as soon as it passes the cap (EBodyTooLarge).
  size_t maxBodyBytes = size_t{64} << 20;
};

class HttpClient {
 public:
  explicit HttpClient(std::optional<std::string> caFile = CaFileFromEnvironment(),
                      HttpLimits limits = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The response body, whatever the status. Throws HttpError.
  std::string Get(const std::string& url);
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
  std::atomic<bool> abandoned_ = false;
};

}  // namespace catalogue
