#include "support/catalogue_service_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

CatalogueServiceProcess::CatalogueServiceProcess() { Start(data_.Path(), std::nullopt); }

CatalogueServiceProcess::CatalogueServiceProcess(const std::filesystem::path& dataFolder,
                                                 int streamPort) {
  Start(dataFolder, streamPort);
}

// No streamPort: none given, for a folder without streams.
void CatalogueServiceProcess::Start(const std::filesystem::path& dataFolder,
                                    std::optional<int> streamPort) {
  int output[2];
  if (pipe(output) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> arguments = {ONDOLIN_SERVICE_BINARY,
                                        "--port",
                                        "0",
                                        "--data",
                                        dataFolder,
                                        "--certs",
                                        ONDOLIN_CERT_DIR,
                                        "--request-log",
                                        logFolder_.Path() / "requests.jsonl"};
  if (streamPort) arguments.insert(arguments.end(), {"--stream-port", std::to_string(*streamPort)});
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(output[1], STDOUT_FILENO);
    close(output[0]);
    close(output[1]);
    execv(ONDOLIN_SERVICE_BINARY, argv.data());
    _exit(127);
  }
  close(output[1]);
  FILE* stream = fdopen(output[0], "r");
  char line[256] = {};
  // Asked to pick the stream port, the service names it on a line of its own first.
  streamPort_ = streamPort.value_or(0);
  bool started = streamPort_ != 0 || !streamPort ||
                 (std::fgets(line, sizeof line, stream) != nullptr &&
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
