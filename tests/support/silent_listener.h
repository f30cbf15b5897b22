// A listener on a free loopback port that takes connections and never answers.
#pragma once

#include <string>

class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }
  // Whether a client has connected (and waits to be taken).
  bool HasConnection() const;

 private:
  long long socket_;  // an int on Linux, a SOCKET on Windows
  int port_ = 0;
};
