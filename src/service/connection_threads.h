// The threads that serve the service's connections.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace service {

// Serves each accepted connection on a thread of its own at once, so that clients
// that hold their connections while sending slowly never keep another waiting.
// Threads are made as connections need them, up to maxThreads, and then kept for
// the next; beyond maxThreads connections wait their turn.
class ConnectionThreads : public httplib::TaskQueue {
 public:
  explicit ConnectionThreads(size_t maxThreads) : maxThreads_(maxThreads) {}
  ~ConnectionThreads() override { shutdown(); }
  ConnectionThreads(const ConnectionThreads&) = delete;
  ConnectionThreads& operator=(const ConnectionThreads&) = delete;

  void enqueue(std::function<void()> connection) override;
  // Serves the connections already waiting, then ends every thread.
  void shutdown() override;

 private:
  void Serve();

  const size_t maxThreads_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> waiting_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;  // threads waiting for a connection
  bool stopping_ = false;
};

}  // namespace service
