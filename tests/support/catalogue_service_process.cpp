#include "support/catalogue_service_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

CatalogueServiceProcess::CatalogueServiceProcess(const std::filesystem::path& streams, bool ipv6)
    : hostName_(ipv6 ? "[::1]" : "localhost") {
  std::vector<std::string> arguments = {ONDOLIN_SERVICE_BINARY,
                                        "--address",
                                        ipv6 ? "::1" : "127.0.0.1",
                                        "--port",
                                        "0",
                                        "--data",
                                        data_.Path().string(),
                                        "--certs",
                                        ONDOLIN_CERT_DIR,
                                        "--request-log",
                                        (logFolder_.Path() / "requests.jsonl").string()};
  if (!streams.empty()) {
    std::filesystem::create_directory_symlink(streams, data_.Path() / "streams");
    arguments.insert(arguments.end(), {"--stream-port", "0"});
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int output[2];
  if (pipe(output) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(output[1], STDOUT_FILENO);
    close(output[0]);
    close(output[1]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(output[1]);
  FILE* stream = fdopen(output[0], "r");
  char line[256] = {};
  // "listening on https://localhost:N", and " (streams on http://127.0.0.1:M)"
  const std::string listening = "listening on https://" + hostName_ + ":";
  const bool started = std::fgets(line, sizeof line, stream) != nullptr &&
                       std::string_view(line).starts_with(listening) &&
                       std::sscanf(line + listening.size(), "%d (streams on http://127.0.0.1:%d",
                                   &port_, &streamPort_) >= (streams.empty() ? 1 : 2);
  std::fclose(stream);
  if (!started) throw std::runtime_error("the catalogue service did not start");
}

CatalogueServiceProcess::~CatalogueServiceProcess() {
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

void CatalogueServiceProcess::SetDocument(const std::string& name, std::string_view body,
                                          std::string_view head) {
  data_.Write(name + ".json", body);
  const auto headFile = data_.Path() / (name + ".head");
  if (head.empty()) {
    std::filesystem::remove(headFile);
  } else {
    data_.Write(name + ".head", head);
  }
}

void CatalogueServiceProcess::ClearDocuments() {
  for (const auto& entry : std::filesystem::directory_iterator(data_.Path())) {
    std::filesystem::remove_all(entry.path());
  }
}

std::vector<std::string> CatalogueServiceProcess::RequestLog() const {
  std::vector<std::string> lines;
  std::ifstream file(logFolder_.Path() / "requests.jsonl");
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

bool CatalogueServiceProcess::KeepsConnectionFrom(int clientPort) const {
  // The system's table of IPv4 connections: after a heading, one line per socket,
  // "slot: local_address:port remote_address:port state ...", in hexadecimal;
  // state 01 is established.
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    char local[64] = {};
    char remote[64] = {};
    unsigned state = 0;
    if (std::sscanf(line.c_str(), " %*[^:]: %63s %63s %x", local, remote, &state) != 3) continue;
    const auto port = [](const char* address) {
      return std::stoi(std::strchr(address, ':') + 1, nullptr, 16);
    };
    if (port(local) == port_ && port(remote) == clientPort) return state == 0x01;
  }
  return false;
}

std::string CatalogueServiceProcess::CaFile() { return std::string(ONDOLIN_CERT_DIR) + "/ca.pem"; }
