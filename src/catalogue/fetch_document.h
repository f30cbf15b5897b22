// Downloading one catalogue document and turning its body into document text.
#pragma once

#include <future>
#include <optional>
#include <string>
#include <string_view>

#include "messages/message_boxes.h"
#include "net/http_client.h"

namespace catalogue {

// The body decoded as UTF-8 (invalid bytes become U+FFFD), a leading byte-order
// mark dropped, and every CR and LF removed wherever it stands: in the body's own
// buffer, with the room it had beyond its end, unless an invalid byte was repaired.
std::string DocumentText(std::string body);

// The document text of address (text in the system's code page), which must be a
// catalogue address: every download of either program goes through here, so that
// both refuse the same addresses. Throws HttpError (EBadAddress for an address
// that is not a catalogue address). The text is the transport's buffer, with the
// room a document cursor takes it over with.
std::string DownloadDocument(net::HttpClient& client, const std::string& address);

// DownloadDocument for the window: on failure the user has been shown the
// failure's class name, and nothing is returned.
std::optional<std::string> FetchDocument(net::HttpClient& client, const std::string& address,
                                         messages::MessageBoxes& messages);

// A download started before its document is needed, on a thread of its own, so
// that connecting overlaps other work. The client is the thread's until the
// download is taken or dropped. Destroying a pending download abandons the
// client's request and waits for its end, about a second at most.
class PendingDocument {
 public:
  PendingDocument() = default;
  // Starts downloading address; when no thread can be made, nothing is pending.
  PendingDocument(net::HttpClient& client, std::string address);
  PendingDocument(PendingDocument&&) = default;
  PendingDocument& operator=(PendingDocument&&) = default;
  ~PendingDocument();

  // Waits for the download, if one is pending, and forgets it.
  void Drop();

 private:
  friend std::optional<std::string> FetchDocument(net::HttpClient&, PendingDocument&,
                                                  const std::string&, messages::MessageBoxes&);
  net::HttpClient* client_ = nullptr;
  std::string address_;
  std::future<std::string> text_;
};

// FetchDocument, taking the pending download when it is of the same address (its
// failure is shown now), else dropping it and downloading now.
std::optional<std::string> FetchDocument(net::HttpClient& client, PendingDocument& pending,
                                         const std::string& address,
                                         messages::MessageBoxes& messages);

}  // namespace catalogue
