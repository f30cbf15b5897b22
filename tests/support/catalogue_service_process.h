#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/helper_program.h"
#include "support/temp_folder.h"

// The real ondolin-catalogue program, started on a free loopback port over a data
// folder of the test's own, until this object goes or the test program ends. Tests
// write documents into the folder before they ask for them; the service reads them
// afresh at every request.
class CatalogueServiceProcess {
 public:
  // With a streams folder, the service also serves its HLS streams over plain HTTP
  // on a free loopback port, under StreamBase().
  // With ipv6, the service listens on [::1] instead of 127.0.0.1.
  explicit CatalogueServiceProcess(const std::filesystem::path& streams = {}, bool ipv6 = false);

  int Port() const { return port_; }
  int Pid() const { return program_->Pid(); }  // the Linux process id
  // "localhost:<port>", or "[::1]:<port>" on IPv6.
  std::string Host() const { return hostName_ + ":" + std::to_string(port_); }
  int StreamPort() const { return streamPort_; }
  std::string StreamBase() const {
    return "http://127.0.0.1:" + std::to_string(streamPort_) + "/streams";
  }
  const TempFolder& Data() const { return data_; }

  // A document with its body bytes and, optionally, a status line and headers
  // ("301\nLocation: /x").
  void SetDocument(const std::string& name, std::string_view body, std::string_view head = {});
  void ClearDocuments();

  // Every request the service has answered: one JSON object per line.
  std::vector<std::string> RequestLog() const;
  // Whether the service still keeps open the connection that a client opened from
  // clientPort (a request's "remote_port" in the log) to Port().
  bool KeepsConnectionFrom(int clientPort) const;

  static std::string CaFile();

 private:
  TempFolder data_;
  TempFolder logFolder_;
  std::optional<FolderLink> streams_;     // data_/streams, when the service serves streams
  std::optional<HelperProgram> program_;  // ends before the link and the folders go
  std::string hostName_;
  int port_ = 0;
  int streamPort_ = 0;
};
