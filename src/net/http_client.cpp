#include "net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <string_view>

#include "net/transfer_rules.h"
#include "platform/debug_output.h"
#include "platform/sockets.h"

namespace net {

namespace {

constexpr const char* kAccept =
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
constexpr const char* kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";

// Where one response goes.
struct ResponseSink {
  CURL* curl;
  size_t maxBodyBytes;
  std::string body;
  size_t headerBytes = 0;
  bool headerComplete = false;  // the blank line after the final response's fields came
  bool tooLarge = false;
  bool headerTooLarge = false;
};

// Gives the body room for needed bytes (at most the cap) and kBodySpareBytes more.
// A declared length is taken at once, so that such a body is never copied to grow.
// Without one the room doubles while it stays within a fifth of the cap, and then
// takes the cap itself: the old room, held beside the new while the body is copied,
// is never more than a fifth of the cap, so a body that reaches the cap holds 1.2
// times it at the most. Room that is never written takes no memory of the machine:
// a body of a third of the cap keeps a third of it resident.
void MakeRoom(ResponseSink& sink, size_t needed) {
  if (needed + kBodySpareBytes <= sink.body.capacity()) return;
  curl_off_t declared = -1;
  size_t room = std::max(2 * sink.body.capacity(), needed);
  if (room > sink.maxBodyBytes / 5) room = sink.maxBodyBytes;
  if (sink.body.empty() &&
      curl_easy_getinfo(sink.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) == CURLE_OK &&
      declared > 0 && static_cast<size_t>(declared) <= sink.maxBodyBytes)
    room = std::max(needed, static_cast<size_t>(declared));
  // Reserved on a new string, since reserve on one that holds room would double it
  // whatever it is asked for.
  std::string grown;
  grown.reserve(room + kBodySpareBytes);
  grown.append(sink.body);
  sink.body.swap(grown);
}

}  // namespace

// libcurl's C callbacks; each gets the client (or the response sink) as its user pointer.
struct CurlCallbacks {
  static size_t Body(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<ResponseSink*>(user);
    const size_t bytes = size * count;
    if (bytes > sink->maxBodyBytes - sink->body.size()) {
      sink->tooLarge = true;
      return 0;  // ends the transfer now
    }
    MakeRoom(*sink, sink->body.size() + bytes);
    sink->body.append(data, bytes);
    return bytes;
  }

  // Each header line of every response on the way (interim ones included).
  static size_t Header(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<ResponseSink*>(user);
    const std::string_view line(data, size * count);
    sink->headerComplete = line == "\r\n" || line == "\n";
    sink->headerBytes += line.size();
    if (sink->headerBytes <= kMaxHeaderBytes) return size * count;
    sink->headerTooLarge = true;
    return 0;  // ends the transfer now
  }

  // Called about once a second while a request runs, connecting included.
  static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<HttpClient*>(user)->abandoned_ ? 1 : 0;  // 1 ends the transfer
  }

  static int SocketOpened(void* user, curl_socket_t, curlsocktype) {
    static_cast<HttpClient*>(user)->socketOpening_ = true;
    return CURL_SOCKOPT_OK;
  }

  // Runs once the connection stands, right before a request goes out on it.
  static int BeforeRequest(void* user, char*, char*, int, int) {
    auto* client = static_cast<HttpClient*>(user);
    if (client->socketOpening_) {
      client->socketOpening_ = false;
      client->trace_.Connected();
    }
    return CURL_PREREQFUNC_OK;
  }

  static int SocketClosed(void* user, curl_socket_t socket) {
    static_cast<HttpClient*>(user)->trace_.Disconnected();
    platform::CloseSocket(static_cast<long long>(socket));
    return 0;
  }

  static int Debug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    const auto* client = static_cast<HttpClient*>(user);
    const std::string_view text(data, size);
    switch (type) {
      case CURLINFO_HEADER_OUT:
      case CURLINFO_DATA_OUT:
        client->trace_.Sent(text);
        break;
      case CURLINFO_HEADER_IN:
      case CURLINFO_DATA_IN:
        client->trace_.Received(text);
        break;
      default:
        break;
    }
    return 0;
  }
};

HttpClient::HttpClient(std::optional<std::string> caFile, HttpLimits limits)
    : caFile_(std::move(caFile)), limits_(limits) {
  InitialiseCurl();
}

HttpClient::~HttpClient() { Disconnect(); }

void* HttpClient::EnsureHandle() {
  if (handle_ != nullptr) return handle_;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) throw HttpError("EOutOfMemory", "libcurl could not create a handle");
  headers_ = curl_slist_append(nullptr, kAccept);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers_);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 0L);
  ApplyTransferRules(curl, "https", caFile_, limits_.connectTimeout, limits_.stallTimeout);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBodyBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlCallbacks::Body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CurlCallbacks::Header);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CurlCallbacks::Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, &CurlCallbacks::SocketOpened);
  curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, this);
  curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &CurlCallbacks::BeforeRequest);
  curl_easy_setopt(curl, CURLOPT_PREREQDATA, this);
  curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &CurlCallbacks::SocketClosed);
  curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
  if (platform::DebugOutputEnabled()) {
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &CurlCallbacks::Debug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
  }
  handle_ = curl;
  return handle_;
}

std::string HttpClient::Get(const std::string& url) {
  if (abandoned_) throw HttpError("EAbandoned", "the client was abandoned");
  if (!url.starts_with(kHttpsScheme) || HasUnsafeBytes(url))
    throw HttpError("EBadAddress", "not a usable https address");
  lastStatus_ = 0;
  CURL* curl = static_cast<CURL*>(EnsureHandle());
  ResponseSink sink{curl, limits_.maxBodyBytes, {}};
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  if (code != CURLE_OK) {
    const std::string detail = *errorText != '\0' ? errorText : curl_easy_strerror(code);
    if (sink.tooLarge) throw HttpError("EBodyTooLarge", detail);
    // libcurl refuses a header line over its own limit as if out of memory.
    const bool lineTooLong = code == CURLE_OUT_OF_MEMORY && !sink.headerComplete;
    if (sink.headerTooLarge || lineTooLong)
      throw HttpError("EHttpTransferFailed", "header section too large: " + detail);
    throw HttpError(ClassNameOf(curl, code), detail);
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &lastStatus_);
  return std::move(sink.body);
}

void HttpClient::Abandon() { abandoned_ = true; }

void HttpClient::Disconnect() {
  if (handle_ == nullptr) return;
  curl_easy_cleanup(static_cast<CURL*>(handle_));
  curl_slist_free_all(static_cast<curl_slist*>(headers_));
  handle_ = nullptr;
  headers_ = nullptr;
  socketOpening_ = false;
}

}  // namespace net
