// What one connection to the service may take before it is cut.
#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <cstddef>

namespace service {

struct ConnectionBudget {
  size_t maxBytes;  // received over the connection's life
  // For each request to arrive whole, in wall time: the first request's counted
  // from the start of the connection (of its handshake, over TLS), a later one's
  // from its first byte. The answer is not counted.
  std::chrono::milliseconds requestTime;
};

// What one connection has spent of its budget, told of every read and answer.
// Once cut, it stays cut.
class ConnectionSpending {
 public:
  using Clock = std::chrono::steady_clock;

  // The first request's time runs from now.
  explicit ConnectionSpending(const ConnectionBudget& budget);

  // Whether the connection may read on; false once it is cut, which a request
  // past its time, or more than the budget's bytes, brings about.
  bool MayRead();
  // The time the request being read has left; the longest wait when none is being
  // read (the last one was answered, and the next has sent nothing yet).
  Clock::duration TimeLeft() const;
  void Received(size_t bytes);
  // An answer went out: the next byte received begins another request.
  void Answered() { answered_ = true; }
  bool Cut() const { return cut_; }

 private:
  const ConnectionBudget& budget_;
  Clock::time_point deadline_;  // of the request being read
  bool answered_ = false;       // since the request began
  size_t bytes_ = 0;
  bool cut_ = false;
};

// Every connection of context: once it has received more than budget.maxBytes, or
// a request has taken longer than budget.requestTime, the connection reads nothing
// more, so that the request fails and its thread is free again; its close then
// resets the connection. This bounds what endless header lines and requests or
// handshakes sent a byte at a time cost; the library's own read timeout covers a
// connection that sends nothing, and so ends the wait for the byte after the
// deadline. budget must outlive context.
void LimitEveryConnection(SSL_CTX* context, const ConnectionBudget& budget);

// Has the close of socket reset the connection, so that a client still sending
// learns at once instead of waiting on a closed window.
void ResetOnClose(int socket);

}  // namespace service
