#pragma once

#include <map>
#include <string>

#include "support/helper_program.h"

// tests/support/fault_tls_server.py, running for the lifetime of this object: TLS
// listeners on loopback that misbehave on purpose, one fault per listener (bad
// certificates, old TLS, no TLS at all) or, on the "good" listener, per path; and
// "proxy", an HTTP proxy that tunnels to loopback and names each tunnel's target in
// a line "CONNECT host:port" of proxyLog.
class FaultTlsServer {
 public:
  // proxyLog: a file's path (UTF-8), or empty for no log.
  explicit FaultTlsServer(const std::string& proxyLog = "");

  // "https://localhost:<port of listener><path>"
  std::string Address(const std::string& listener, const std::string& path) const;
  int Port(const std::string& listener) const { return ports_.at(listener); }

 private:
  HelperProgram program_;
  std::map<std::string, int> ports_;
};
