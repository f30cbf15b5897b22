#include "net/http_client.h"

#include "catalogue/catalogue_address.h"
#include "net/http_response.h"

namespace catalogue {

namespace {

constexpr std::string_view kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";
constexpr std::string_view kAccept =
    "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

}  // namespace

// An https:// address taken apart.
struct HttpClient::Target {
  std::string authority;  // host[:port] as written, which is also the Host field
  std::string host;
  std::string port;  // empty for the default
  std::string path;

  explicit Target(std::string_view url) {
    if (!url.starts_with(kCatalogueScheme)) throw HttpError("EBadAddress", "not an https address");
    url.remove_prefix(kCatalogueScheme.size());
    const size_t slash = url.find('/');
    authority = url.substr(0, slash);
    path = slash == std::string_view::npos ? "/" : url.substr(slash);
    const HostAndPort parts = SplitHostAndPort(authority);
    host = parts.name;
    port = parts.port.value_or("");
    const bool clean = url.find_first_of(std::string_view("\0\r\n #", 5)) == std::string_view::npos;
    if (host.empty() || !clean) throw HttpError("EBadAddress", "not a usable address");
  }

  std::string Request() const {
    return "GET " + path + " HTTP/1.1\r\nHost: " + authority + "\r\nUser-Agent: " +
           std::string(kUserAgent) + "\r\nAccept: " + std::string(kAccept) + "\r\n\r\n";
  }
};

HttpClient::HttpClient(std::optional<std::string> caFile, HttpLimits limits)
    : caFile_(std::move(caFile)), limits_(limits) {}

HttpClient::~HttpClient() { Disconnect(); }

std::string HttpClient::Get(const std::string& url) {
  if (abandoned_) throw HttpError("EAbandoned", "the client was abandoned");
  const Target target(url);
  if (connection_ && (connectedTo_ != target.authority || !connection_->IdleAndOpen()))
    Disconnect();
  if (connection_) {
    if (auto body = Exchange(target, true)) return std::move(*body);
  }
  Connect(target);
  return *Exchange(target, false);
}

void HttpClient::Connect(const Target& target) {
  if (!context_) context_ = std::make_unique<TlsContext>(caFile_);
  const auto deadline = TlsConnection::Clock::now() + limits_.connectTimeout;
  connection_ = std::make_unique<TlsConnection>(*context_, target.host, target.port, deadline,
                                                abandoned_);
  connectedTo_ = target.authority;
  trace_.Connected();
}

std::optional<std::string> HttpClient::Exchange(const Target& target, bool keptConnection) {
  HttpResponseReader response(limits_.maxBodyBytes);
  bool leftOver = false;
  try {
    const std::string request = target.Request();
    connection_->WriteAll(request, limits_.stallTimeout);
    trace_.Sent(request);
    char buffer[16384];
    while (!response.Complete()) {
      const size_t got = connection_->ReadSome(buffer, sizeof buffer, limits_.stallTimeout);
      if (got == 0) {
        response.Closed();
        break;
      }
      trace_.Received({buffer, got});
      leftOver = response.Feed({buffer, got}) < got;
    }
  } catch (const HttpError& error) {
    Disconnect();
    const bool closedUnderUs =
        error.ClassName() == "EConnectionClosedEarly" || error.ClassName() == "ESendFailed";
    if (keptConnection && closedUnderUs && !response.ReceivedAnything()) return std::nullopt;
    throw;
  }
  // Bytes beyond the response were never asked for: the connection cannot be trusted.
  if (leftOver || !response.KeepsConnection()) Disconnect();
  return response.TakeBody();
}

void HttpClient::Abandon() { abandoned_ = true; }

void HttpClient::Disconnect() {
  if (!connection_) return;
  connection_.reset();
  connectedTo_.clear();
  trace_.Disconnected();
}

}  // namespace catalogue
