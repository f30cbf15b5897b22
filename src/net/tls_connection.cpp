/*
 * Opens a TLS connection over TCP and moves bytes across it, reporting failures as HttpError with
 * a class name. The constructor connects and shakes hands, so a constructed object is ready for
 * WriteAll and ReadSome. Handshake, WriteAll and ReadSome share one loop: empty OpenSSL's error
 * queue, try the call, and on WANT_READ or WANT_WRITE wait and try again. Their waits, and that of
 * the TCP connect, end in WaitReady, which keeps the deadline and watches the abandon flag. That
 * flag is held by reference and must outlive the connection.
 */
#include "net/tls_connection.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>

#include "net/http_error.h"
#include "platform/platform.h"

namespace catalogue {

namespace {

using std::chrono::milliseconds;

// How often a wait looks at the abandon flag.
constexpr milliseconds kAbandonCheck(250);

// OpenSSL's account of the last failure; a failed socket call or a close leaves none.
std::string OpenSslReason() {
  // Takes the oldest entry off this thread's queue, which is why the TLS loops empty the queue
  // before each call: a stale entry would be reported instead.
  const unsigned long error = ERR_get_error();
  if (error == 0) return "the connection failed or the peer closed it";
  char text[256];
  ERR_error_string_n(error, text, sizeof text);
  return text;
}

// The socket BIO writes with write(2), which raises SIGPIPE on a connection the
// peer has closed and so ends the program; this one sends with MSG_NOSIGNAL.
int SendWithoutSignal(BIO* bio, const char* data, int size) {
  BIO_clear_retry_flags(bio);
  const long long sent = platform::SendOnSocket(BIO_ctrl(bio, BIO_C_GET_FD, 0, nullptr), data,
                                                static_cast<size_t>(size));
  // The retry mark makes OpenSSL answer WANT_WRITE for a full socket buffer; without it the
  // connection would count as failed.
  if (sent < 0 && BIO_sock_should_retry(-1)) BIO_set_retry_write(bio);
  return static_cast<int>(sent);
}

// Built once, on first use, and shared by the connections. Only the write differs from OpenSSL's
// own socket BIO.
const BIO_METHOD* SocketWithoutSignal() {
  static BIO_METHOD* const method = [] {
    const BIO_METHOD* socket = BIO_s_socket();
    BIO_METHOD* made = BIO_meth_new(BIO_TYPE_SOCKET, "socket without SIGPIPE");
    if (made == nullptr) return made;
    BIO_meth_set_write(made, SendWithoutSignal);
    BIO_meth_set_read(made, BIO_meth_get_read(socket));
    BIO_meth_set_puts(made, BIO_meth_get_puts(socket));
    BIO_meth_set_ctrl(made, BIO_meth_get_ctrl(socket));
    BIO_meth_set_create(made, BIO_meth_get_create(socket));
    BIO_meth_set_destroy(made, BIO_meth_get_destroy(socket));
    return made;
  }();
  return method;
}

}  // namespace

TlsContext::TlsContext(const std::optional<std::string>& caFile) {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (context == nullptr) throw HttpError("EIdOSSLCouldNotLoadSSLLibrary", OpenSslReason());
  context_ = context;
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
  // A peer that closes without a TLS close_notify ends the data like one that sends
  // it; the response's own framing tells whether the body came whole.
  SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
  // An untrusted chain now fails the handshake itself, before any request is sent.
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  const int trusted = caFile ? SSL_CTX_load_verify_locations(context, caFile->c_str(), nullptr)
                             : SSL_CTX_set_default_verify_paths(context);
  if (trusted != 1) {
    // The reason is read before the context is freed, and the freeing happens here because a
    // constructor that throws gets no destructor call.
    const std::string reason = OpenSslReason();
    SSL_CTX_free(context);
    throw HttpError("ECertificateNotVerified", "the trusted certificates cannot be read: " + reason);
  }
}

TlsContext::~TlsContext() { SSL_CTX_free(static_cast<SSL_CTX*>(context_)); }

// One deadline covers the TCP connect and the handshake together. For "[::1]", five characters
// long, name becomes "::1".
TlsConnection::TlsConnection(const TlsContext& context, std::string_view host,
                             std::string_view port, Clock::time_point deadline,
                             const std::atomic<bool>& abandoned)
    : abandoned_(abandoned) {
  // An [IPv6] address is looked up without its brackets, and finds no IPv4 address.
  const std::string name(host.starts_with('[') ? host.substr(1, host.size() - 2) : host);
  const platform::TcpConnect tcp =
      platform::ConnectTcp(name, port.empty() ? "443" : std::string(port), [&](long long socket) {
        // Writable is how a TCP connect under way shows that it has ended. The socket is passed in
        // because socket_ is not set yet.
        WaitReady(socket, true, deadline, "EConnectTimeout");
      });
  switch (tcp.outcome) {
    case platform::TcpConnect::Outcome::kConnected:
      break;
    case platform::TcpConnect::Outcome::kHostNotFound:
      throw HttpError("EHostNotFound", tcp.reason);
    case platform::TcpConnect::Outcome::kOutOfMemory:
      throw HttpError("EOutOfMemory", tcp.reason);
    case platform::TcpConnect::Outcome::kNoConnection:
      throw HttpError("EIdSocketError", tcp.reason);
  }
  socket_ = tcp.socket;
  try {
    Handshake(static_cast<SSL_CTX*>(context.context_), name, deadline);
  } catch (...) {
    // The destructor does not run when the constructor throws, so the socket and any TLS state are
    // released here.
    Close();
    throw;
  }
}

TlsConnection::~TlsConnection() { Close(); }

// Sends no close_notify. The fields are reset, so a second call does nothing.
void TlsConnection::Close() {
  SSL_free(static_cast<SSL*>(tls_));
  tls_ = nullptr;
  if (socket_ >= 0) platform::CloseSocket(socket_);
  socket_ = -1;
}

void TlsConnection::Handshake(void* context, const std::string& host, Clock::time_point deadline) {
  SSL* tls = SSL_new(static_cast<SSL_CTX*>(context));
  BIO* bio = BIO_new(SocketWithoutSignal());
  if (tls == nullptr || bio == nullptr) {
    // Either may be null, which both calls accept. The BIO is not attached yet, so it needs its
    // own free.
    SSL_free(tls);
    BIO_free(bio);
    throw HttpError("EOutOfMemory", "no memory for a TLS connection");
  }
  // Stored before anything below can throw, so that Close finds it.
  tls_ = tls;
  // With BIO_NOCLOSE the BIO leaves the socket open when freed; Close shuts it exactly once.
  BIO_int_ctrl(bio, BIO_C_SET_FD, BIO_NOCLOSE, static_cast<int>(socket_));
  // The TLS object takes over the BIO, for reading and writing alike, and SSL_free frees it.
  SSL_set_bio(tls, bio, bio);
  // The certificate must name the host: a name, also sent as the server name, or an address.
  if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(tls), host.c_str()) != 1) {
    // Reached only when host does not parse as an address, since the server name extension carries
    // names only.
    SSL_ctrl(tls, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
             const_cast<char*>(host.c_str()));
    SSL_set1_host(tls, host.c_str());
  }
  for (;;) {
    ERR_clear_error();
    const int result = SSL_connect(tls);
    if (result == 1) return;
    const int error = SSL_get_error(tls, result);
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
      // A refused certificate surfaces as a general TLS error, so the verification result is asked
      // first to give it its own class.
      const long verified = SSL_get_verify_result(tls);
      if (verified != X509_V_OK)
        throw HttpError("ECertificateNotVerified", X509_verify_cert_error_string(verified));
      throw HttpError("ETlsHandshakeFailed", OpenSslReason());
    }
    WaitFor(error, deadline, "EConnectTimeout");
  }
}

void TlsConnection::WriteAll(std::string_view data, milliseconds stallTimeout) {
  SSL* tls = static_cast<SSL*>(tls_);
  while (!data.empty()) {
    if (abandoned_) throw HttpError("EAbandoned", "the client was abandoned");
    // Taken anew on each pass, so the timeout limits one standstill and not the whole of a long
    // write.
    const auto deadline = Clock::now() + stallTimeout;
    ERR_clear_error();
    size_t written = 0;
    const int result = SSL_write_ex(tls, data.data(), data.size(), &written);
    if (result == 1) {
      data.remove_prefix(written);
      continue;
    }
    const int error = SSL_get_error(tls, result);
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
      throw HttpError("ESendFailed", OpenSslReason());
    // data is unchanged here, as OpenSSL requires a retried write to repeat the same bytes.
    WaitFor(error, deadline, "EReadTimeout");
  }
}

size_t TlsConnection::ReadSome(char* buffer, size_t size, milliseconds stallTimeout) {
  SSL* tls = static_cast<SSL*>(tls_);
  // Set once for the call: records that yield no data for the caller do not extend it.
  const auto deadline = Clock::now() + stallTimeout;
  for (;;) {
    if (abandoned_) throw HttpError("EAbandoned", "the client was abandoned");
    ERR_clear_error();
    size_t got = 0;
    const int result = SSL_read_ex(tls, buffer, size, &got);
    if (result == 1) return got;
    const int error = SSL_get_error(tls, result);
    if (error == SSL_ERROR_ZERO_RETURN) return 0;
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
      throw HttpError("EConnectionClosedEarly", OpenSslReason());
    WaitFor(error, deadline, "EReadTimeout");
  }
}

// The zero timeout makes this a glance, not a wait. A readable socket means data or a close, so
// only a timeout counts as fit.
bool TlsConnection::IdleAndOpen() const {
  return SSL_pending(static_cast<SSL*>(tls_)) == 0 &&
         platform::WaitForSocket(socket_, false, milliseconds(0)) == platform::SocketReady::kTimedOut;
}

void TlsConnection::WaitFor(int tlsError, Clock::time_point deadline,
                            const char* timeoutClass) const {
  // Callers pass only WANT_READ or WANT_WRITE. Either can come from a read or a write, so the
  // error picks the direction.
  WaitReady(socket_, tlsError == SSL_ERROR_WANT_WRITE, deadline, timeoutClass);
}

void TlsConnection::WaitReady(long long socket, bool writable, Clock::time_point deadline,
                              const char* timeoutClass) const {
  for (;;) {
    if (abandoned_) throw HttpError("EAbandoned", "the client was abandoned");
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
      throw HttpError(timeoutClass, "the peer has not moved for the time allowed");
    // With 600 ms left the waits are 250, 250 and about 100 ms. Rounding up turns 0.4 ms into 1
    // ms, where 0 would spin without waiting.
    const auto slice = std::chrono::ceil<milliseconds>(std::min<Clock::duration>(left, kAbandonCheck));
    switch (platform::WaitForSocket(socket, writable, slice)) {
      case platform::SocketReady::kReady:
        return;  // or failed in a way the next call on the socket reports
      case platform::SocketReady::kTimedOut:
        break;
      case platform::SocketReady::kFailed:
        throw HttpError("EIdSocketError", platform::LastSocketError());
    }
  }
}

}  // namespace catalogue
