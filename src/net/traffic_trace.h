// The trace of the catalogue connection, written to the platform's debug output:
// connects, disconnects and the plain HTTP text sent and received.
#pragma once

#include <string>
#include <string_view>

namespace net {

// The data as the trace writes it: CR LF as <EOL>, other CRs as <CR>, other LFs as <LF>.
std::string MarkLineBreaks(std::string_view data);

class TrafficTrace {
 public:
  void Connected() const;
  void Disconnected() const;
  void Sent(std::string_view data) const;
  void Received(std::string_view data) const;
};

}  // namespace net
