/*
 * Starts a Python script and learns each listener's port from its output.
 */
#include "support/fault_tls_server.h"

#include <cstdio>
#include <stdexcept>

#include "platform/code_page.h"

FaultTlsServer::FaultTlsServer(const std::string& proxyLog)
    : program_({ONDOLIN_PYTHON, ONDOLIN_FAULT_SERVER_SCRIPT, ONDOLIN_CERT_DIR,
                ONDOLIN_FAULT_CERT_DIR,
                proxyLog.empty() ? "" : LinuxPath(platform::PathFromUtf8(proxyLog))}) {
  bool ready = false;
  // A line "good 40123" sets ports_["good"] to 40123; "ready" has no number, so it only ends the
  // loop. Output that ends earlier makes the constructor throw.
  for (std::optional<std::string> line; !ready && (line = program_.ReadLine());) {
    char name[64] = {};
    int port = 0;
    if (std::sscanf(line->c_str(), "%63s %d", name, &port) == 2) ports_[name] = port;
    ready = *line == "ready";
  }
  if (!ready) throw std::runtime_error("the fault server did not start");
}

std::string FaultTlsServer::Address(const std::string& listener, const std::string& path) const {
  return "https://localhost:" + std::to_string(Port(listener)) + path;
}
