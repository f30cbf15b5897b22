// A plain-HTTP server that holds each connection to a budget, as
// LimitEveryConnection does for the TLS server's.
#pragma once

#include <httplib.h>

#include "service/connection_budget.h"

namespace service {

// Serves each connection on a thread of its own (ConnectionThreads, up to
// maxThreads) and through a stream that keeps its ConnectionSpending: a request
// past its time, or a connection past its bytes, reads nothing more, so that the
// request fails and the connection is reset. A read waits no longer than the
// request's time left (nor than the read timeout), so a client that sends a byte
// at a time is cut at its deadline. budget must outlive the server.
class BudgetedServer : public httplib::Server {
 public:
  BudgetedServer(const ConnectionBudget& budget, size_t maxThreads);

 private:
  // The library's own loop over a connection's requests, with the stream above.
  bool process_and_close_socket(socket_t socket) override;

  const ConnectionBudget& budget_;
};

}  // namespace service
