// What one TLS connection to the service may take before it is cut.
#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <cstddef>

namespace service {

struct ConnectionBudget {
  size_t maxBytes;               // received over the connection's life
  std::chrono::seconds maxTime;  // from its first record to its last
};

// Every connection of context: once it has received more than budget.maxBytes, or
// receives a record later than budget.maxTime after its first, its socket is shut
// down, so that the request being read fails and the worker is free again. This
// bounds what endless header lines and drip-fed requests cost; the library's own
// read timeout covers a connection that sends nothing. budget must outlive context.
void LimitEveryConnection(SSL_CTX* context, const ConnectionBudget& budget);

}  // namespace service
