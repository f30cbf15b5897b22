#include "support/catalogue_service_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

CatalogueServiceProcess::CatalogueServiceProcess(bool withStreams) {
  int output[2];
  if (pipe(output) != 0) throw std::runtime_error("pipe failed");
  const std::string log = (logFolder_.Path() / "requests.jsonl").string();
  const std::string data = data_.Path().string();
  std::vector<const char*> arguments{
      ONDOLIN_SERVICE_BINARY, "--port",        "0",        "--data", data.c_str(), "--certs",
      ONDOLIN_CERT_DIR,       "--request-log", log.c_str()};
  if (withStreams) {
    std::filesystem::create_directory(data_.Path() / "streams");
    arguments.insert(arguments.end(), {"--stream-port", "0"});
  }
  arguments.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(output[1], STDOUT_FILENO);
    close(output[0]);
    close(output[1]);
    execv(ONDOLIN_SERVICE_BINARY, const_cast<char* const*>(arguments.data()));
    _exit(127);
  }
  close(output[1]);
  FILE* stream = fdopen(output[0], "r");
  char line[256] = {};
  bool started =
      !withStreams || (std::fgets(line, sizeof line, stream) != nullptr &&
                       std::sscanf(line, "streams on http://127.0.0.1:%d", &streamPort_) == 1);
  started = started && std::fgets(line, sizeof line, stream) != nullptr &&
            std::sscanf(line, "listening on https://localhost:%d", &port_) == 1;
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

std::string CatalogueServiceProcess::CaFile() { return std::string(ONDOLIN_CERT_DIR) + "/ca.pem"; }
