#include "support/fault_tls_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

FaultTlsServer::FaultTlsServer(const std::string& proxyLog) {
  int input[2];
  int output[2];
  if (pipe(input) != 0 || pipe(output) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(input[0], STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    for (const int fd : {input[0], input[1], output[0], output[1]}) close(fd);
    execl(ONDOLIN_PYTHON, ONDOLIN_PYTHON, ONDOLIN_FAULT_SERVER_SCRIPT, ONDOLIN_CERT_DIR,
          ONDOLIN_FAULT_CERT_DIR, proxyLog.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  close(output[1]);
  input_ = input[1];
  FILE* stream = fdopen(output[0], "r");
  char line[256] = {};
  bool ready = false;
  while (!ready && std::fgets(line, sizeof line, stream) != nullptr) {
    char name[64] = {};
    int port = 0;
    if (std::sscanf(line, "%63s %d", name, &port) == 2) ports_[name] = port;
    ready = std::string(line) == "ready\n";
  }
  std::fclose(stream);
  if (!ready) throw std::runtime_error("the fault server did not start");
}

FaultTlsServer::~FaultTlsServer() {
  close(input_);
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

std::string FaultTlsServer::Address(const std::string& listener, const std::string& path) const {
  return "https://localhost:" + std::to_string(Port(listener)) + path;
}
