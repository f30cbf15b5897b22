#pragma once

#include <map>
#include <string>

// tests/support/fault_tls_server.py, running for the lifetime of this object: TLS
// listeners on loopback that misbehave on purpose, one fault per listener (bad
// certificates, old TLS, no TLS at all) or, on the "good" listener, per path; and
// "proxy", an HTTP proxy that tunnels to loopback and names each tunnel's target in
// a line "CONNECT host:port" of proxyLog.
class FaultTlsServer {
 public:
  explicit FaultTlsServer(const std::string& proxyLog = "");
  ~FaultTlsServer();
  FaultTlsServer(const FaultTlsServer&) = delete;
  FaultTlsServer& operator=(const FaultTlsServer&) = delete;

  // "https://localhost:<port of listener><path>"
  std::string Address(const std::string& listener, const std::string& path) const;
  int Port(const std::string& listener) const { return ports_.at(listener); }

 private:
  std::map<std::string, int> ports_;
  int pid_ = -1;
  int input_ = -1;  // the server's standard input: it ends when this closes
};
