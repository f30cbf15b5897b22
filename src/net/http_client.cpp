#include "net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/debug_output.h"
#include "platform/sockets.h"
#include "platform/system_proxy.h"

namespace net {

namespace {

// Whether the environment names a proxy for https addresses, as libcurl reads it.
bool EnvironmentNamesProxy() {
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

constexpr const char* kAccept =
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
constexpr const char* kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";

// The class names shown for failed downloads. The first two are the names users of
// the program already know for those failures.
std::string ClassNameOf(CURL* curl, CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
      return "EIdSocketError";
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_NOT_BUILT_IN:
      return "EIdOSSLCouldNotLoadSSLLibrary";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return "ECertificateNotVerified";
    case CURLE_SSL_CONNECT_ERROR:
      return "ETlsHandshakeFailed";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "EHostNotFound";
    case CURLE_URL_MALFORMAT:
      return "EBadAddress";
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
      return "EConnectionClosedEarly";
    case CURLE_SEND_ERROR:
      return "ESendFailed";
    case CURLE_OPERATION_TIMEDOUT: {
      curl_off_t secured = 0;  // microseconds until the TLS handshake ended; 0: it never did
      curl_easy_getinfo(curl, CURLINFO_APPCONNECT_TIME_T, &secured);
      return secured > 0 ? "EReadTimeout" : "EConnectTimeout";
    }
    case CURLE_OUT_OF_MEMORY:
      return "EOutOfMemory";
    case CURLE_FILESIZE_EXCEEDED:
      return "EBodyTooLarge";
    case CURLE_ABORTED_BY_CALLBACK:
      return "EAbandoned";
    default:
      return "EHttpTransferFailed";
  }
}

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

// Bytes that would make libcurl read another address than the one written.
bool HasUnsafeBytes(std::string_view url) {
  return url.find_first_of(std::string_view("\0\r\n #", 5)) != std::string_view::npos;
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
  // Once for the process, and never undone: clients live on several threads, and
  // libcurl's global set-up and clean-up must not run beside a transfer.
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  static_cast<void>(initialised);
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
  // CURL_SSLVERSION_MAX_TLSv1_2 written out: curl keeps the maximum in the upper 16 bits.
  const long tlsOnly12 = long{CURL_SSLVERSION_TLSv1_2} | (long{CURL_SSLVERSION_TLSv1_2} << 16);
  curl_easy_setopt(curl, CURLOPT_SSLVERSION, tlsOnly12);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // Windows' TLS asks whether a certificate was revoked, and refuses the server when
  // its authority publishes no answer, as a private one may not: the check is kept
  // wherever the answer exists. Other TLS libraries do not look at this option.
  curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, long{CURLSSLOPT_REVOKE_BEST_EFFORT});
  // libcurl reads its own built-in bundle, not OpenSSL's variables: pass them on.
  const char* certFile = std::getenv("SSL_CERT_FILE");
  const char* certDir = std::getenv("SSL_CERT_DIR");
  if (caFile_) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile_->c_str());
  } else if (certFile != nullptr && *certFile != '\0') {
    curl_easy_setopt(curl, CURLOPT_CAINFO, certFile);
  }
  if (!caFile_ && certDir != nullptr && *certDir != '\0')
    curl_easy_setopt(curl, CURLOPT_CAPATH, certDir);
  // libcurl reads the proxy from the environment only; where that names none, the
  // system's own settings may (Windows keeps it there).
  if (!EnvironmentNamesProxy()) {
    if (const std::optional<std::string> proxy = platform::SystemHttpsProxy())
      curl_easy_setopt(curl, CURLOPT_PROXY, ("http://" + *proxy).c_str());
  }
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(limits_.connectTimeout.count()));
  // Less than a byte a second for the stall time: nothing is arriving.
  const auto stallSeconds = std::chrono::ceil<std::chrono::seconds>(limits_.stallTimeout);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(stallSeconds.count()));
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
