// A TLS 1.2 connection over TCP and IPv4 with OpenSSL, its peer verified against
// the trust store. Every wait has a deadline and looks at an abandon flag a few
// times a second, so that another thread can end it.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace catalogue {

// The settings every connection of a client shares, made at its first connection.
class TlsContext {
 public:
  // caFile: the certificate authorities to trust; none means the system's trust
  // store (which SSL_CERT_FILE and SSL_CERT_DIR replace). Throws HttpError.
  explicit TlsContext(const std::optional<std::string>& caFile);
  ~TlsContext();
  TlsContext(const TlsContext&) = delete;
  TlsContext& operator=(const TlsContext&) = delete;

 private:
  friend class TlsConnection;
  void* context_;  // SSL_CTX*
};

class TlsConnection {
 public:
  using Clock = std::chrono::steady_clock;

  // Connects to host (a name, an IPv4 address or an [IPv6] address) on port and
  // shakes hands by the deadline (EConnectTimeout). Throws HttpError.
  TlsConnection(const TlsContext& context, std::string_view host, std::string_view port,
                Clock::time_point deadline, const std::atomic<bool>& abandoned);
  ~TlsConnection();
  TlsConnection(const TlsConnection&) = delete;
  TlsConnection& operator=(const TlsConnection&) = delete;

  // Each call may wait up to stallTimeout for the peer to move (EReadTimeout).
  // Throws HttpError.
  void WriteAll(std::string_view data, std::chrono::milliseconds stallTimeout);
  // Some bytes into buffer, or 0 once the peer has closed the connection.
  size_t ReadSome(char* buffer, size_t size, std::chrono::milliseconds stallTimeout);

  // Whether an idle connection still looks fit for a request: nothing has arrived
  // on it, neither data nor the peer's close.
  bool IdleAndOpen() const;

 private:
  void Handshake(void* context, const std::string& host, Clock::time_point deadline);
  void Close();
  // Waits for the socket to be ready for what the last TLS call wants.
  void WaitFor(int tlsError, Clock::time_point deadline, const char* timeoutClass) const;
  // Waits for events on socket; throws timeoutClass at the deadline, EAbandoned
  // once the flag is up.
  void WaitReady(long long socket, bool writable, Clock::time_point deadline,
                 const char* timeoutClass) const;

  const std::atomic<bool>& abandoned_;
  long long socket_ = -1;
  void* tls_ = nullptr;  // SSL*
};

}  // namespace catalogue
