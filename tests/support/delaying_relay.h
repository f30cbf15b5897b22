// A relay on a free loopback port that forwards every TCP connection to a port on
// 127.0.0.1 as over a slow link: each chunk of bytes, either way, is passed on half
// the round trip after it came, in order, and a new connection's first bytes wait
// for the round trip its handshake would have cost. TLS passes through untouched.
// One thread serves every connection until the relay goes. POSIX only.
#pragma once

#include <chrono>
#include <string>
#include <thread>

class DelayingRelay {
 public:
  DelayingRelay(int targetPort, std::chrono::milliseconds roundTrip);
  ~DelayingRelay();
  DelayingRelay(const DelayingRelay&) = delete;
  DelayingRelay& operator=(const DelayingRelay&) = delete;

  int Port() const { return port_; }

 private:
  void Run();

  int targetPort_;
  std::chrono::milliseconds roundTrip_;
  int listening_ = -1;
  int wake_[2] = {-1, -1};  // a pipe whose write end tells the thread to end
  int port_ = 0;
  std::thread thread_;
};
