#include "service/catalogue_service.h"

#include <httplib.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include "service/budgeted_server.h"
#include "service/connection_budget.h"
#include "service/connection_threads.h"

namespace service {

namespace {

constexpr const char* kNewArrivalsPath = "/radio-api/app/v1/web/ondemand/corners/new_arrivals";
constexpr const char* kSeriesPath = "/radio-api/app/v1/web/ondemand/series";
constexpr const char* kStreamsPath = "/streams";

// A thread per connection, on either port: far more than a burst of clients holding
// connections (slow, idle or hostile), none of which can hold one for more than a
// few seconds.
constexpr size_t kMaxConnectionThreads = 1024;
// A request is a few hundred bytes, and a connection carries a handful of them; a
// client on a slow network sends a handshake and a request within a second or two.
// The same on either port.
constexpr ConnectionBudget kConnectionBudget{64 * 1024, std::chrono::seconds(5)};
constexpr auto kReadTimeout = std::chrono::seconds(2);  // per wait for the next bytes
constexpr int kListenBacklog = 256;
constexpr size_t kKeepAliveMaxCount = 5;
constexpr auto kKeepAliveTimeout = std::chrono::seconds(2);
// What the request log keeps of one request.
constexpr size_t kMaxLoggedText = 512;
constexpr size_t kMaxLoggedLine = 8 * 1024;

bool IsPlainId(const std::string& id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '_';
  });
}

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

void ApplyHead(const std::string& head, httplib::Response& response) {
  std::istringstream lines(head);
  std::string line;
  if (std::getline(lines, line)) response.status = std::stoi(line);
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const size_t valueStart = line.find_first_not_of(' ', colon + 1);
    response.set_header(line.substr(0, colon),
                        valueStart == std::string::npos ? "" : line.substr(valueStart));
  }
}

// Each JSON string that starts with the streams' path, made a whole address on
// streamOrigin; the text as it is without one.
std::string WithWholeStreamAddresses(std::string text, const std::string& streamOrigin) {
  if (streamOrigin.empty()) return text;
  const std::string relative = std::string("\"") + kStreamsPath + "/";
  const std::string whole = "\"" + streamOrigin + kStreamsPath + "/";
  for (size_t at = text.find(relative); at != std::string::npos;
       at = text.find(relative, at + whole.size())) {
    text.replace(at, relative.size(), whole);
  }
  return text;
}

// streamOrigin: where the streams are served ("http://127.0.0.1:8480"), or empty.
void ServeDocument(const std::filesystem::path& dataDir, const std::optional<std::string>& name,
                   const std::string& streamOrigin, httplib::Response& response) {
  const auto body = name ? ReadFile(dataDir / (*name + ".json")) : std::nullopt;
  if (!body) {
    response.status = 404;
    response.set_content(R"({"error":"no such document"})", "application/json; charset=utf-8");
    return;
  }
  response.status = 200;
  response.body = WithWholeStreamAddresses(*body, streamOrigin);
  response.set_header("Content-Type", "application/json; charset=utf-8");
  if (const auto head = ReadFile(dataDir / (*name + ".head"))) ApplyHead(*head, response);
}

class RequestLog {
 public:
  explicit RequestLog(const std::filesystem::path& path) : path_(path) {}

  void Write(const httplib::Request& request) {
    if (path_.empty()) return;
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> json(buffer);
    // Each text cut to kMaxLoggedText bytes, and headers and parameters left out
    // once the line passes kMaxLoggedLine ("cut": true then).
    bool cut = false;
    const auto text = [&json](const std::string& value) {
      json.String(value.data(),
                  static_cast<rapidjson::SizeType>(std::min(value.size(), kMaxLoggedText)));
    };
    const auto room = [&buffer, &cut] {
      cut = cut || buffer.GetSize() > kMaxLoggedLine;
      return !cut;
    };
    json.StartObject();
    json.Key("method");
    text(request.method);
    json.Key("target");
    text(request.target);
    json.Key("version");
    text(request.version);
    json.Key("remote_port");
    json.Int(request.remote_port);
    json.Key("headers");
    json.StartArray();
    for (const auto& [name, value] : request.headers) {
      if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
          name == "LOCAL_PORT")
        continue;
      if (!room()) break;
      json.StartArray();
      text(name);
      text(value);
      json.EndArray();
    }
    json.EndArray();
    json.Key("params");
    json.StartObject();
    for (const auto& [name, value] : request.params) {
      if (!room()) break;
      json.Key(name.data(),
               static_cast<rapidjson::SizeType>(std::min(name.size(), kMaxLoggedText)));
      text(value);
    }
    json.EndObject();
    if (cut) {
      json.Key("cut");
      json.Bool(true);
    }
    json.EndObject();
    std::lock_guard lock(mutex_);
    std::ofstream(path_, std::ios::app) << buffer.GetString() << '\n';
  }

 private:
  std::filesystem::path path_;
  std::mutex mutex_;
};

// SO_REUSEADDR alone: a quick restart may reuse the port, but a port that another
// server listens on is refused (the library's default SO_REUSEPORT would share it).
// TCP_NODELAY, which accepted connections inherit: a response goes out as headers
// and then body, and the body would otherwise wait some 40 ms on the client's
// delayed acknowledgement of the headers.
void ExclusivePortOptions(socket_t socket) {
  int yes = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

// Binds server to address and port (0: a free port) with the options above; the
// port it got, or -1.
int Bind(httplib::Server& server, const std::string& address, int port) {
  socket_t listening = INVALID_SOCKET;
  server.set_socket_options([&listening](socket_t socket) {
    ExclusivePortOptions(socket);
    listening = socket;
  });
  const int bound = port == 0                            ? server.bind_to_any_port(address)
                    : server.bind_to_port(address, port) ? port
                                                         : -1;
  server.set_socket_options(ExclusivePortOptions);  // the lambda holds a local
  // The library listens with a queue of 5: a burst of connections would have the
  // rest wait a second for their connection to be retried.
  if (bound >= 0) listen(listening, kListenBacklog);
  return bound;
}

}  // namespace

std::optional<std::string> DocumentNameFor(const std::string& path, const std::string& siteId,
                                           const std::string& cornerSiteId) {
  if (path == kNewArrivalsPath) return "new_arrivals";
  if (path == kSeriesPath && IsPlainId(siteId) && IsPlainId(cornerSiteId)) {
    return "series/" + siteId + "_" + cornerSiteId;
  }
  return std::nullopt;
}

int RunCatalogueService(const ServiceOptions& options, std::ostream& out, std::ostream& err) {
  if (!std::filesystem::is_directory(options.dataDir)) {
    err << "ondolin-catalogue: data folder " << options.dataDir << " does not exist\n";
    return 2;
  }
  const auto certificate = options.certDir / "server.pem";
  const auto key = options.certDir / "server-key.pem";
  for (const auto& file : {certificate, key}) {
    if (!std::filesystem::is_regular_file(file)) {
      err << "ondolin-catalogue: certificate file " << file
          << " is missing (run service/make-certs.sh)\n";
      return 2;
    }
  }
  httplib::SSLServer server(certificate.c_str(), key.c_str());
  if (!server.is_valid()) {
    err << "ondolin-catalogue: cannot load the certificate " << certificate << " and key " << key
        << '\n';
    return 2;
  }
  SSL_CTX_set_min_proto_version(server.ssl_context(), TLS1_2_VERSION);
  LimitEveryConnection(server.ssl_context(), kConnectionBudget);
  server.new_task_queue = [] { return new ConnectionThreads(kMaxConnectionThreads); };
  server.set_read_timeout(kReadTimeout);
  server.set_keep_alive_max_count(kKeepAliveMaxCount);
  server.set_keep_alive_timeout(kKeepAliveTimeout.count());

  const int port = Bind(server, options.address, options.port);
  if (port < 0) {
    err << "ondolin-catalogue: cannot listen on port " << options.port
        << " (is it already in use?)\n";
    return 3;
  }

  RequestLog log(options.requestLog);
  const auto streamDir = options.dataDir / "streams";
  const bool servesStreams = std::filesystem::is_directory(streamDir);
  BudgetedServer streams(kConnectionBudget, kMaxConnectionThreads);
  std::thread streamThread;
  std::string streamOrigin;
  if (servesStreams) {
    streams.set_read_timeout(kReadTimeout);
    streams.set_mount_point(kStreamsPath, streamDir.string());
    streams.set_file_extension_and_mimetype_mapping("m3u8", "application/vnd.apple.mpegurl");
    streams.set_file_extension_and_mimetype_mapping("ts", "video/mp2t");
    streams.set_logger(
        [&log](const httplib::Request& request, const httplib::Response&) { log.Write(request); });
    const int streamPort = Bind(streams, kIpv4Loopback, options.streamPort);
    if (streamPort < 0) {
      err << "ondolin-catalogue: cannot listen on stream port " << options.streamPort
          << " (is it already in use?)\n";
      return 3;
    }
    streamOrigin = std::string("http://") + kIpv4Loopback + ":" + std::to_string(streamPort);
    streamThread = std::thread([&streams] { streams.listen_after_bind(); });
  }
  server.Get(".*", [&log, dataDir = options.dataDir, streamOrigin](const httplib::Request& request,
                                                                   httplib::Response& response) {
    log.Write(request);
    ServeDocument(dataDir,
                  DocumentNameFor(request.path, request.get_param_value("site_id"),
                                  request.get_param_value("corner_site_id")),
                  streamOrigin, response);
  });

  // The line at once, so that a reader of the output never sees half of it.
  const bool ipv6 = options.address == kIpv6Loopback;
  std::string listening = std::string("listening on https://") + (ipv6 ? "[::1]" : "localhost") +
                          ":" + std::to_string(port);
  if (servesStreams) listening += " (streams on " + streamOrigin + ")";
  out << listening << std::endl;
  const bool served = server.listen_after_bind();
  streams.stop();
  if (streamThread.joinable()) streamThread.join();
  return served ? 0 : 4;
}

}  // namespace service
