/*
 * Serves a folder's files over HTTP on a loopback port and lets a test make chosen names fail,
 * wait, redirect or break off. The test's calls write to tables in Server under its mutex; the
 * handler, on the library's threads, counts the request, copies the settings for its name and acts
 * on them with the lock released. A hold comes first, then the delay, then a redirect, then a
 * failure or missing file, and last a truncation.
 */
#include "support/stream_server.h"

#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

// State shared by the test's thread and the handler's threads. The mutex guards the tables,
// everyDelay and peers; port is set once in the constructor. Names are paths without the leading
// slash, such as "s0/seg0000.ts".
struct StreamServer::Server {
  httplib::Server http;
  std::thread thread;
  int port = 0;
  mutable std::mutex mutex;
  std::map<std::string, std::pair<int, int>> failures;  // times, status
  std::map<std::string, std::chrono::milliseconds> delays;
  std::chrono::milliseconds everyDelay{0};
  std::set<std::string> held;
  std::condition_variable released;
  std::map<std::string, std::string> redirects;
  std::map<std::string, size_t> truncations;
  std::map<std::string, int> requests;
  std::set<std::pair<std::string, int>> peers;  // remote address and port
};

StreamServer::StreamServer() : server_(std::make_unique<Server>()) {
  Server& server = *server_;
  server.http.Get(R"(/([A-Za-z0-9._/-]+))", [this](const httplib::Request& request,
                                                   httplib::Response& response) {
    const std::string name = request.matches[1];
    std::chrono::milliseconds delay{0};
    int failStatus = 0;
    std::string redirect;
    // Optional, because a cut at 0 bytes is a setting of its own and differs from no cut.
    std::optional<size_t> truncation;
    {
      const std::lock_guard lock(server_->mutex);
      ++server_->requests[name];
      server_->peers.emplace(request.remote_addr, request.remote_port);
      // A name without planned failures gets a new entry of zero times, which the test passes
      // over. With {2, 503} the first two requests are answered 503 and the third gets the file.
      if (auto& [times, status] = server_->failures[name]; times > 0) {
        --times;
        failStatus = status;
      }
      const auto own = server_->delays.find(name);
      // A name's own delay replaces the general one and is not added to it, so an own delay of
      // zero exempts the name.
      delay = own != server_->delays.end() ? own->second : server_->everyDelay;
      if (const auto found = server_->redirects.find(name); found != server_->redirects.end())
        redirect = found->second;
      if (const auto found = server_->truncations.find(name); found != server_->truncations.end())
        truncation = found->second;
    }
    {
      std::unique_lock lock(server_->mutex);
      // The wait gives up the mutex while it sleeps, so a held request does not block other
      // requests or the test's calls.
      server_->released.wait(lock, [&] { return !server_->held.contains(name); });
    }
    // Slept without the lock, so that slow answers can overlap.
    std::this_thread::sleep_for(delay);
    if (!redirect.empty()) {
      response.set_redirect(redirect, 302);
      return;
    }
    std::ifstream in(files_.Path() / name, std::ios::binary);
    if (failStatus != 0 || name.find("..") != std::string::npos || !in) {
      response.status = failStatus != 0 ? failStatus : 404;
      return;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const char* type = name.ends_with(".m3u8") ? "application/vnd.apple.mpegurl" : "video/mp2t";
    if (!truncation) {
      response.set_content(bytes.str(), type);
      return;
    }
    // The provider is called after this handler has returned, so it shares ownership of the bytes.
    const auto body = std::make_shared<std::string>(bytes.str());
    const size_t cut = std::min(*truncation, body->size());
    // The full length is announced, but only cut bytes are sent. For 1000 bytes cut at 300, the
    // first call writes 300 and the next, at offset 300, returns false. A cut at or beyond the
    // file's size sends the whole file.
    response.set_content_provider(body->size(), type,
                                  [body, cut](size_t offset, size_t, httplib::DataSink& sink) {
                                    if (offset >= cut)
                                      return false;  // ends the connection short of the length
                                    return sink.write(body->data() + offset, cut - offset);
                                  });
  });
  // The library closes a connection after five requests: a client's kept
  // connections would then be counted as more than it opened.
  server.http.set_keep_alive_max_count(1000);
  // Bound here rather than in the thread, so the port is known once the constructor returns.
  server.port = server.http.bind_to_any_port("127.0.0.1");
  server.thread = std::thread([&server] { server.http.listen_after_bind(); });
}

StreamServer::~StreamServer() {
  // Must come before the join: a handler still waiting on a held name would never finish, and the
  // server's thread waits for its handlers.
  ReleaseAll();
  server_->http.stop();
  server_->thread.join();
}

std::string StreamServer::Address(const std::string& name) const {
  return "http://127.0.0.1:" + std::to_string(server_->port) + "/" + name;
}

void StreamServer::FailNext(const std::string& name, int times, int status) {
  const std::lock_guard lock(server_->mutex);
  // Replaces what is left of an earlier plan, so zero times cancels it.
  server_->failures[name] = {times, status};
}

void StreamServer::Delay(const std::string& name, std::chrono::milliseconds delay) {
  const std::lock_guard lock(server_->mutex);
  server_->delays[name] = delay;
}

void StreamServer::DelayEvery(std::chrono::milliseconds delay) {
  const std::lock_guard lock(server_->mutex);
  server_->everyDelay = delay;
}

void StreamServer::Hold(const std::string& name) {
  const std::lock_guard lock(server_->mutex);
  server_->held.insert(name);
}

void StreamServer::ReleaseAll() {
  {
    const std::lock_guard lock(server_->mutex);
    server_->held.clear();
  }
  // Wakes every waiter, since requests for several names may be waiting on the one condition
  // variable.
  server_->released.notify_all();
}

void StreamServer::Redirect(const std::string& name, const std::string& target) {
  const std::lock_guard lock(server_->mutex);
  server_->redirects[name] = target;
}

void StreamServer::Truncate(const std::string& name, size_t bytes) {
  const std::lock_guard lock(server_->mutex);
  server_->truncations[name] = bytes;
}

int StreamServer::Requests(const std::string& name) const {
  const std::lock_guard lock(server_->mutex);
  // Looked up with find, so that asking about a name never requested gives 0 and adds no entry.
  const auto found = server_->requests.find(name);
  return found == server_->requests.end() ? 0 : found->second;
}

size_t StreamServer::Connections() const {
  const std::lock_guard lock(server_->mutex);
  // A kept connection has one remote port and counts once however many requests it carries. One
  // that never sent a request the handler took is not counted.
  return server_->peers.size();
}
