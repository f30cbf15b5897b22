// A plain HTTP server on a free loopback port that serves the files of a folder of
// its own, as a stream's host serves playlists and segments, byte ranges included.
// A test can make a path fail for its next requests, answer late, redirect, or
// break off its body; a missing file answers 404.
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
  // The next times requests for name answer status.
  void FailNext(const std::string& name, int times, int status = 404);
  // Every request for name is answered after delay.
  void Delay(const std::string& name, std::chrono::milliseconds delay);
  // Every request for a name without a delay of its own is answered after delay,
  // as over a slow link.
  void DelayEvery(std::chrono::milliseconds delay);
  // Requests for name wait for ReleaseAll (or the server's end) before they are
  // answered.
  void Hold(const std::string& name);
  void ReleaseAll();
  // Every request for name answers 302 to target, an address.
  void Redirect(const std::string& name, const std::string& target);
  // Every answer for name declares the whole file's length but ends the connection
  // after bytes of it.
  void Truncate(const std::string& name, size_t bytes);
  // How many requests for name have come.
  int Requests(const std::string& name) const;
  // How many connections requests have come on.
  size_t Connections() const;

 private:
  struct Server;
  TempFolder files_;
  std::unique_ptr<Server> server_;
};
