/*
 * Starts the catalogue service as a child process and steers it through files: documents written
 * into its data folder are what it serves, and its request log is read back from a separate
 * folder. The ports are known only once the constructor has read the service's first output line.
 */
#include "support/catalogue_service_process.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "platform/code_page.h"

CatalogueServiceProcess::CatalogueServiceProcess(const std::filesystem::path& streams, bool ipv6)
    : hostName_(ipv6 ? "[::1]" : "localhost") {
  // Port 0 lets the system pick a free port, so the real number has to come from the line read
  // below.
  std::vector<std::string> command = {ONDOLIN_SERVICE_BINARY,
                                      "--address",
                                      ipv6 ? "::1" : "127.0.0.1",
                                      "--port",
                                      "0",
                                      "--data",
                                      LinuxPath(data_.Path()),
                                      "--certs",
                                      ONDOLIN_CERT_DIR,
                                      "--request-log",
                                      LinuxPath(logFolder_.Path() / "requests.jsonl")};
  if (!streams.empty()) {
    streams_.emplace(streams, data_.Path() / "streams");
    command.insert(command.end(), {"--stream-port", "0"});
  }
  program_.emplace(command);
  const std::optional<std::string> line = program_->ReadLine();
  // "listening on https://localhost:N", and " (streams on http://127.0.0.1:M)"
  const std::string listening = "listening on https://" + hostName_ + ":";
  // sscanf returns how many numbers it filled: 1 when the line gives just the service's port, 2
  // when the stream port follows. With a streams folder both are required.
  const bool started =
      line && line->starts_with(listening) &&
      std::sscanf(line->c_str() + listening.size(), "%d (streams on http://127.0.0.1:%d", &port_,
                  &streamPort_) >= (streams.empty() ? 1 : 2);
  if (!started) throw std::runtime_error("the catalogue service did not start");
}

void CatalogueServiceProcess::SetDocument(const std::string& name, std::string_view body,
                                          std::string_view head) {
  data_.Write(name + ".json", body);
  const auto headFile = data_.Path() / (name + ".head");
  // Without a head, one left by an earlier call must go, or it would still stand beside the new
  // body.
  if (head.empty()) {
    std::filesystem::remove(headFile);
  } else {
    data_.Write(name + ".head", head);
  }
}

void CatalogueServiceProcess::ClearDocuments() {
  for (const auto& entry : std::filesystem::directory_iterator(data_.Path())) {
    if (streams_ && entry.path() == streams_->Path()) continue;  // not a document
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
  std::ifstream table(LocalPath("/proc/net/tcp"));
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
    // This matches the service's end of the connection. The client's own socket can be listed too,
    // with the two ports swapped, and is passed over. Port 8080 would appear as 1F90.
    if (port(local) == port_ && port(remote) == clientPort) return state == 0x01;
  }
  // No matching row means the system no longer knows the connection.
  return false;
}

std::string CatalogueServiceProcess::CaFile() {
  return platform::PathToUtf8(LocalPath(std::string(ONDOLIN_CERT_DIR) + "/ca.pem"));
}
