#include "support/stream_server.h"

#include <httplib.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

struct StreamServer::Server {
  httplib::Server http;
  std::thread thread;
  int port = 0;
  mutable std::mutex mutex;
  std::map<std::string, int> failures;
  std::map<std::string, std::chrono::milliseconds> delays;
  std::map<std::string, int> requests;
};

StreamServer::StreamServer() : server_(std::make_unique<Server>()) {
  Server& server = *server_;
  server.http.Get(R"(/([A-Za-z0-9._/-]+))", [this](const httplib::Request& request,
                                                   httplib::Response& response) {
    const std::string name = request.matches[1];
    std::chrono::milliseconds delay{0};
    bool fail = false;
    {
      const std::lock_guard lock(server_->mutex);
      ++server_->requests[name];
      if (int& failures = server_->failures[name]; failures > 0) {
        --failures;
        fail = true;
      }
      if (const auto found = server_->delays.find(name); found != server_->delays.end())
        delay = found->second;
    }
    std::this_thread::sleep_for(delay);
    std::ifstream in(files_.Path() / name, std::ios::binary);
    if (fail || name.find("..") != std::string::npos || !in) {
      response.status = 404;
      return;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    response.set_content(bytes.str(),
                         name.ends_with(".m3u8") ? "application/vnd.apple.mpegurl" : "video/mp2t");
  });
  server.port = server.http.bind_to_any_port("127.0.0.1");
  server.thread = std::thread([&server] { server.http.listen_after_bind(); });
}

StreamServer::~StreamServer() {
  server_->http.stop();
  server_->thread.join();
}

std::string StreamServer::Address(const std::string& name) const {
  return "http://127.0.0.1:" + std::to_string(server_->port) + "/" + name;
}

void StreamServer::FailNext(const std::string& name, int times) {
  const std::lock_guard lock(server_->mutex);
  server_->failures[name] = times;
}

void StreamServer::Delay(const std::string& name, std::chrono::milliseconds delay) {
  const std::lock_guard lock(server_->mutex);
  server_->delays[name] = delay;
}

int StreamServer::Requests(const std::string& name) const {
  const std::lock_guard lock(server_->mutex);
  const auto found = server_->requests.find(name);
  return found == server_->requests.end() ? 0 : found->second;
}
