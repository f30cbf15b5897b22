// A plain HTTP server on a free loopback port that serves the files of a folder of
// its own, as a stream's host serves playlists and segments. A test can make a
// path fail for its next requests or answer late; a missing file answers 404.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "support/temp_folder.h"

class StreamServer {
 public:
  StreamServer();
  ~StreamServer();
  StreamServer(const StreamServer&) = delete;
  StreamServer& operator=(const StreamServer&) = delete;

  const TempFolder& Files() const { return files_; }
  // "http://127.0.0.1:port/name"
  std::string Address(const std::string& name) const;
  // The next times requests for name answer 404.
  void FailNext(const std::string& name, int times);
  // Every request for name is answered after delay.
  void Delay(const std::string& name, std::chrono::milliseconds delay);
  // How many requests for name have come.
  int Requests(const std::string& name) const;

 private:
  struct Server;
  TempFolder files_;
  std::unique_ptr<Server> server_;
};
