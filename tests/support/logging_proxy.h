// The fault server's HTTP proxy, with the log of the tunnels it opened, which a
// test empties between its cases.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/fault_tls_server.h"
#include "support/temp_folder.h"

class LoggingProxy {
 public:
  LoggingProxy() : log_(folder_.Path() / "proxy.log"), servers_(log_.string()) {}

  // "127.0.0.1:<port>"
  std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(servers_.Port("proxy")); }
  // A line "CONNECT host:port\n" for each tunnel since the last Forget().
  std::string Tunnels() const {
    std::ifstream file(log_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  void Forget() const { std::filesystem::remove(log_); }

 private:
  TempFolder folder_;
  std::filesystem::path log_;
  FaultTlsServer servers_;
};
