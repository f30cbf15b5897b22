// The catalogue service keeps answering while clients hold connections without
// finishing their requests, and a request that never ends costs it a bounded
// amount of memory and log.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <thread>

#include "catalogue/fetch_document.h"
#include "documents/catalogue_address.h"
#include "support/case_name.h"
#include "support/catalogue_service_process.h"
#include "support/poll_until.h"
#include "support/recording_messages.h"
#include "support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

int ConnectedSocket(int port) {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(socket);
    return -1;
  }
  return socket;
}

// A TLS connection to the service that sends what the test tells it to.
class TlsClient {
 public:
  explicit TlsClient(int port) : context_(SSL_CTX_new(TLS_client_method())) {
    signal(SIGPIPE, SIG_IGN);  // a cut connection fails a write instead of ending the test
    socket_ = ConnectedSocket(port);
    // A handshake that the service never takes up fails instead of hanging the test.
    const timeval patience{10, 0};
    setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    ssl_ = SSL_new(context_);
    SSL_set_fd(ssl_, socket_);
    connected_ = socket_ >= 0 && SSL_connect(ssl_) == 1;
  }
  ~TlsClient() {
    SSL_free(ssl_);
    SSL_CTX_free(context_);
    if (socket_ >= 0) close(socket_);
  }
  TlsClient(const TlsClient&) = delete;
  TlsClient& operator=(const TlsClient&) = delete;

  bool Connected() const { return connected_; }
  int Socket() const { return socket_; }
  bool Send(std::string_view bytes) {
    return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) > 0;
  }
  // The encrypted record that Send would write, for the caller to send itself;
  // afterwards the connection writes nothing more of its own.
  std::string Seal(std::string_view bytes) {
    BIO* sealed = BIO_new(BIO_s_mem());
    SSL_set0_wbio(ssl_, sealed);
    Send(bytes);
    std::string record(static_cast<size_t>(BIO_pending(sealed)), '\0');
    BIO_read(sealed, record.data(), static_cast<int>(record.size()));
    return record;
  }

 private:
  SSL_CTX* context_;
  SSL* ssl_ = nullptr;
  int socket_ = -1;
  bool connected_ = false;
};

std::chrono::duration<double> TimeOfOneDownload(const CatalogueServiceProcess& service,
                                                std::string& failure) {
  // Its own deadline: a starved request fails here instead of hanging the test.
  net::HttpClient client(CatalogueServiceProcess::CaFile(),
                         {std::chrono::seconds(10), std::chrono::seconds(10)});
  RecordingMessages messages;
  const auto start = Clock::now();
  const auto text =
      catalogue::FetchDocument(client, documents::NewArrivalsAddress(service.Host()), messages);
  if (!text) failure = messages.messages.empty() ? "no text" : messages.messages.front();
  return Clock::now() - start;
}

// The service's open files: a few of its own and one per accepted connection.
size_t OpenFiles(int pid) {
  const std::filesystem::directory_iterator files("/proc/" + std::to_string(pid) + "/fd");
  return static_cast<size_t>(std::distance(begin(files), end(files)));
}

TEST(ServiceLoadTest, AnswersWhileSlowAndIdleClientsHoldConnections) {
  CatalogueServiceProcess service;
  service.SetDocument("new_arrivals", R"({"corners":[]})");
  const size_t ownFiles = OpenFiles(service.Pid());
  constexpr int kSlow = 8;
  constexpr int kIdle = 40;
  std::vector<std::unique_ptr<TlsClient>> slow;
  for (int i = 0; i < kSlow; ++i) {
    slow.push_back(std::make_unique<TlsClient>(service.Port()));
    ASSERT_TRUE(slow.back()->Connected());
    slow.back()->Send("GET /radio-api/app/v1/web/ondemand/corners/new_arrivals HTTP/1.1\r\n");
  }
  // One header byte from each slow client every second, until the test ends.
  std::jthread drip([&slow](std::stop_token stop) {
    while (!stop.stop_requested()) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      for (auto& client : slow) client->Send("X");
    }
  });
  // Connections that never even start TLS.
  std::vector<int> idle;
  for (int i = 0; i < kIdle; ++i) idle.push_back(ConnectedSocket(service.Port()));
  // Once the service has taken every connection, they are all ahead of the download.
  ASSERT_TRUE(PollUntil([&] { return OpenFiles(service.Pid()) >= ownFiles + kSlow + kIdle; }));

  std::string failure;
  const auto took = TimeOfOneDownload(service, failure);
  std::cout << "  a download beside " << kIdle << " idle and " << kSlow << " slow clients took "
            << took.count() << " s\n";
  EXPECT_EQ(failure, "");
  EXPECT_LT(took.count(), 3.0);
  drip.request_stop();
  drip.join();
  for (const int socket : idle) close(socket);
}

constexpr const char* kNewArrivalsRequest =
    "GET /radio-api/app/v1/web/ondemand/corners/new_arrivals HTTP/1.1\r\nHost: localhost\r\n\r\n";

bool HaveOpenFiles(rlim_t count) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < count) {
    limit.rlim_cur = std::min(count, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  return limit.rlim_cur >= count;
}

// The bytes a client opens its handshake with.
std::string ClientHello() {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  SSL* ssl = SSL_new(context);
  BIO* written = BIO_new(BIO_s_mem());
  SSL_set_bio(ssl, BIO_new(BIO_s_mem()), written);
  SSL_connect(ssl);  // writes the hello, then stops for want of an answer
  std::string hello(static_cast<size_t>(BIO_pending(written)), '\0');
  BIO_read(written, hello.data(), static_cast<int>(hello.size()));
  SSL_free(ssl);
  SSL_CTX_free(context);
  return hello;
}

enum class Drip {
  kHandshake,      // the client hello
  kRequest,        // the first request, as one encrypted record after the handshake
  kSecondRequest,  // the same, after a first request was sent whole on the connection
  kPlainRequest,   // a request for a stream, in plain HTTP
};

constexpr std::string_view kStreamRequest =
    "GET /streams/tone.m3u8 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

// A connection that sends what it has to say one byte at a time.
class Dripper {
 public:
  Dripper(int port, Drip drip) {
    if (drip == Drip::kHandshake || drip == Drip::kPlainRequest) {
      socket_ = ConnectedSocket(port);
      bytes_ = drip == Drip::kHandshake ? ClientHello() : std::string(kStreamRequest);
      return;
    }
    tls_ = std::make_unique<TlsClient>(port);
    if (!tls_->Connected()) return;
    if (drip == Drip::kSecondRequest) tls_->Send(kNewArrivalsRequest);
    socket_ = tls_->Socket();
    bytes_ = tls_->Seal(kNewArrivalsRequest);
  }
  ~Dripper() {
    if (!tls_ && socket_ >= 0) close(socket_);
  }
  Dripper(const Dripper&) = delete;
  Dripper& operator=(const Dripper&) = delete;

  // Sends the next byte; false once the service has closed the connection.
  bool DripOne() {
    char answer[4096];
    ssize_t received;
    while ((received = recv(socket_, answer, sizeof answer, MSG_DONTWAIT)) > 0) {
    }
    const bool closed = received == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    const bool wasOpen = open_;
    open_ = open_ && socket_ >= 0 && !closed;
    if (open_ && sent_ < bytes_.size()) {
      open_ = send(socket_, &bytes_[sent_++], 1, MSG_NOSIGNAL) == 1;
    }
    if (wasOpen && !open_) life_ = Clock::now() - opened_;
    return open_;
  }
  bool Open() const { return open_; }
  // From its connection until it was seen closed, once it has been.
  Clock::duration Life() const { return life_; }

 private:
  const Clock::time_point opened_ = Clock::now();
  std::unique_ptr<TlsClient> tls_;
  int socket_ = -1;
  std::string bytes_;
  size_t sent_ = 0;
  bool open_ = true;
  Clock::duration life_{};
};

// Connections that each send a byte every 1.5 s, well within the time the service
// waits for the next one, so that only a limit on a whole request's time ends them.
class DripLine {
 public:
  DripLine()
      : thread_([this](std::stop_token stop) {
          std::condition_variable_any tick;
          std::unique_lock lock(mutex_);
          const auto stopped = [&stop] { return stop.stop_requested(); };
          while (!tick.wait_for(lock, stop, std::chrono::milliseconds(1500), stopped)) {
            for (const auto& dripper : drippers_) {
              if (dripper->Open()) dripper->DripOne();
            }
          }
        }) {}

  // Sends the dripper's first byte and keeps it dripping; false when that failed.
  bool Add(std::unique_ptr<Dripper> dripper) {
    if (!dripper->DripOne()) return false;
    std::lock_guard lock(mutex_);
    drippers_.push_back(std::move(dripper));
    return true;
  }
  // Adds count drippers made by a few threads side by side, each dripper added as
  // soon as its handshake is done: made one after another, the first were cut before
  // the last had connected; made all at once, a busy machine left some between
  // their handshake's steps longer than the service waits for a client's next bytes.
  // Returns how many could not start.
  size_t AddSideBySide(int port, Drip drip, size_t count) {
    constexpr size_t kMakers = 16;
    std::atomic<size_t> failed = 0;
    std::vector<std::jthread> makers;
    for (size_t first = 0; first < std::min(count, kMakers); ++first) {
      makers.emplace_back([&, first] {
        for (size_t i = first; i < count; i += kMakers) {
          if (!Add(std::make_unique<Dripper>(port, drip))) ++failed;
        }
      });
    }
    makers.clear();  // joins them
    return failed;
  }
  size_t Open() {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count_if(drippers_.begin(), drippers_.end(),
                                             [](const auto& dripper) { return dripper->Open(); }));
  }
  // The shortest and longest lives of those that were cut.
  std::pair<Clock::duration, Clock::duration> Lives() {
    std::lock_guard lock(mutex_);
    std::pair lives{Clock::duration::max(), Clock::duration::zero()};
    for (const auto& dripper : drippers_) {
      if (dripper->Open()) continue;
      lives.first = std::min(lives.first, dripper->Life());
      lives.second = std::max(lives.second, dripper->Life());
    }
    return lives;
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<Dripper>> drippers_;
  std::jthread thread_;  // last: stopped before the drippers go
};

struct DripCase {
  const char* name;
  Drip drip;
  int connections;
};

void PrintTo(const DripCase& c, std::ostream* out) { *out << c.name; }

class SlowClientTest : public testing::TestWithParam<DripCase> {};

TEST_P(SlowClientTest, AnswersADownloadAtOnceAndCutsEveryDripper) {
  const DripCase& c = GetParam();
  const size_t connections = static_cast<size_t>(c.connections);
  ASSERT_TRUE(HaveOpenFiles(connections + 64));
  CatalogueServiceProcess service;
  service.SetDocument("new_arrivals", R"({"corners":[]})");
  const size_t ownFiles = OpenFiles(service.Pid());
  const auto start = Clock::now();
  DripLine drippers;
  ASSERT_EQ(drippers.AddSideBySide(service.Port(), c.drip, connections), 0u)
      << "clients that could not start";
  // Once the service has taken every connection still open, they are all ahead of
  // the download.
  ASSERT_TRUE(PollUntil([&] { return OpenFiles(service.Pid()) >= ownFiles + drippers.Open(); }));
  ASSERT_GT(drippers.Open(), 0u) << "every dripper was cut before the download could start";

  const size_t held = OpenFiles(service.Pid()) - ownFiles;

  std::string failure;
  const auto took = TimeOfOneDownload(service, failure);
  // Answered while the service still held every dripper it held before: one whose
  // workers the drippers could hold would answer only once it had cut some of them.
  const size_t heldAtTheAnswer = OpenFiles(service.Pid()) - ownFiles;
  EXPECT_EQ(failure, "");
  EXPECT_GE(heldAtTheAnswer, held) << "the answer came once drippers were cut";
  const bool allCut = PollUntil([&] { return drippers.Open() == 0; }, std::chrono::seconds(20));
  std::cout << "  beside " << connections << " dripping clients a download took " << took.count()
            << " s; " << (allCut ? "all" : "not all") << " of them were cut after "
            << std::chrono::duration<double>(Clock::now() - start).count() << " s\n";
  EXPECT_TRUE(allCut) << drippers.Open() << " still open";
}

// 256 is as many connections as would hold every worker of a fixed pool of that size.
INSTANTIATE_TEST_SUITE_P(Drips, SlowClientTest,
                         testing::Values(DripCase{"handshakes", Drip::kHandshake, 256},
                                         DripCase{"more_handshakes", Drip::kHandshake, 300},
                                         DripCase{"requests", Drip::kRequest, 256},
                                         DripCase{"more_requests", Drip::kRequest, 300},
                                         DripCase{"second_requests", Drip::kSecondRequest, 300}),
                         CaseName());

// kStreamRequest, whole, on a connection of its own: the answer up to the close, or
// what came of it within 10 s.
std::string FetchStream(int port) {
  const int socket = ConnectedSocket(port);
  if (socket < 0) return "";
  const timeval patience{10, 0};
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  std::string answer;
  if (send(socket, kStreamRequest.data(), kStreamRequest.size(), MSG_NOSIGNAL) ==
      static_cast<ssize_t>(kStreamRequest.size())) {
    char bytes[4096];
    ssize_t received;
    while ((received = recv(socket, bytes, sizeof bytes, 0)) > 0)
      answer.append(bytes, static_cast<size_t>(received));
  }
  close(socket);
  return answer;
}

class StreamSlowClientTest : public testing::TestWithParam<DripCase> {};

// The stream port, which players reach in plain HTTP, is held to the catalogue
// port's budget: a stream is served while slow clients hold connections, and each
// of those is cut once its request has had the service's 5 s.
TEST_P(StreamSlowClientTest, AnswersAStreamRequestAndCutsEveryDripperAtItsDeadline) {
  constexpr auto kRequestTime = std::chrono::seconds(5);
  constexpr std::string_view kPlaylist = "#EXTM3U\n#EXT-X-ENDLIST\n";
  const DripCase& c = GetParam();
  const size_t connections = static_cast<size_t>(c.connections);
  ASSERT_TRUE(HaveOpenFiles(connections + 64));
  const TempFolder streams;
  streams.Write("tone.m3u8", kPlaylist);
  const CatalogueServiceProcess service(streams.Path());
  const size_t ownFiles = OpenFiles(service.Pid());
  DripLine drippers;
  for (size_t i = 0; i < connections; ++i) {
    ASSERT_TRUE(drippers.Add(std::make_unique<Dripper>(service.StreamPort(), c.drip)))
        << "client " << i;
  }
  ASSERT_TRUE(PollUntil([&] { return OpenFiles(service.Pid()) >= ownFiles + connections; }));

  const std::string answer = FetchStream(service.StreamPort());
  const size_t held = OpenFiles(service.Pid()) - ownFiles;
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
  EXPECT_TRUE(answer.ends_with(kPlaylist)) << answer;
  EXPECT_GE(held, connections) << "the answer came once slow clients were gone";

  const bool allCut = PollUntil([&] { return drippers.Open() == 0; }, std::chrono::seconds(20));
  EXPECT_TRUE(allCut) << drippers.Open() << " still open";
  if (drippers.Open() == connections) return;
  const auto [shortest, longest] = drippers.Lives();
  const auto seconds = [](auto duration) {
    return std::chrono::duration<double>(duration).count();
  };
  std::cout << "  " << connections << " dripping clients were seen cut " << seconds(shortest)
            << " to " << seconds(longest) << " s after they connected\n";
  EXPECT_GE(shortest, kRequestTime) << "a client was cut before its request's time was up";
}

// 8 connections held every worker of the library's own pool.
INSTANTIATE_TEST_SUITE_P(Drips, StreamSlowClientTest,
                         testing::Values(DripCase{"eight", Drip::kPlainRequest, 8},
                                         DripCase{"sixteen", Drip::kPlainRequest, 16},
                                         DripCase{"sixty_four", Drip::kPlainRequest, 64}),
                         CaseName());

// A client that keeps its connection and pauses between requests, each pause
// within the service's keep-alive: each request is timed from its own first byte,
// so the connection outlives any one request's time.
TEST(ServiceLoadTest, KeepsAConnectionWhoseRequestsComeWithPauses) {
  CatalogueServiceProcess service;
  service.SetDocument("new_arrivals", R"({"corners":[]})");
  net::HttpClient client(CatalogueServiceProcess::CaFile());
  RecordingMessages messages;
  constexpr int kRequests = 5;  // as many as the service answers on one connection
  for (int i = 0; i < kRequests; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the pause
    EXPECT_TRUE(
        catalogue::FetchDocument(client, documents::NewArrivalsAddress(service.Host()), messages));
  }
  EXPECT_EQ(messages.messages, std::vector<std::string>{});
  std::set<int> ports;
  for (const std::string& line : service.RequestLog()) {
    rapidjson::Document request;
    request.Parse(line.c_str());
    ports.insert(request["remote_port"].GetInt());
  }
  EXPECT_EQ(ports.size(), 1u) << "connections made";
}

long PeakMemoryKiB(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return -1;
}

TEST(ServiceLoadTest, CutsARequestWithEndlessHeaderLines) {
  CatalogueServiceProcess service;
  service.SetDocument("new_arrivals", R"({"corners":[]})");
  const long before = PeakMemoryKiB(service.Pid());
  TlsClient client(service.Port());
  ASSERT_TRUE(client.Connected());
  ASSERT_TRUE(client.Send("GET /radio-api/app/v1/web/ondemand/corners/new_arrivals HTTP/1.1\r\n"));
  const std::string line = "X-Fill: " + std::string(1000, 'a') + "\r\n";
  size_t sent = 0;
  const size_t limit = size_t{64} << 20;
  while (sent < limit && client.Send(line)) sent += line.size();
  const long after = PeakMemoryKiB(service.Pid());
  std::cout << "  the service cut the request after " << sent
            << " bytes; its peak memory went from " << before / 1024 << " to " << after / 1024
            << " MiB\n";
  EXPECT_LT(sent, limit);  // what was sent after the cut sat in the socket buffers
  EXPECT_LT(after - before, 32 * 1024);

  // A request with many long headers is logged, but cut short.
  TlsClient many(service.Port());
  ASSERT_TRUE(many.Connected());
  std::string request = "GET /radio-api/app/v1/web/ondemand/corners/new_arrivals?" +
                        std::string(3000, 'q') + "=1 HTTP/1.1\r\nHost: x\r\n";
  for (int i = 0; i < 40; ++i)
    request += "X-Long-" + std::to_string(i) + ": " + std::string(1000, 'b') + "\r\n";
  request += "Connection: close\r\n\r\n";
  ASSERT_TRUE(many.Send(request));
  PollUntil([&] { return !service.RequestLog().empty(); });
  const auto log = service.RequestLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_LT(log[0].size(), 10u * 1024) << log[0].substr(0, 200);
  EXPECT_NE(log[0].find(R"("cut":true)"), std::string::npos);
}

}  // namespace
