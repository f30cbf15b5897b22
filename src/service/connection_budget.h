// What one TLS connection to the service may take before it is cut.
#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <cstddef>

namespace service {

struct ConnectionBudget {
  size_t maxBytes;  // received over the connection's life
  // For each request to arrive whole, in wall time: the first request's counted
  // from the start of the handshake, a later one's from its first byte. The
  // answer is not counted.
  std::chrono::milliseconds requestTime;
};

// Every connection of context: once it has received more than budget.maxBytes, or
// a request has taken longer than budget.requestTime, the connection reads nothing
// more, so that the request fails and its thread is free again; its close then
// resets the connection. This bounds what endless header lines and requests or
// handshakes sent a byte at a time cost; the library's own read timeout covers a
// connection that sends nothing, and so ends the wait for the byte after the
// deadline. budget must outlive context.
void LimitEveryConnection(SSL_CTX* context, const ConnectionBudget& budget);

}  // namespace service
