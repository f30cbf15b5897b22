// The catalogue service keeps answering while clients hold connections without
// finishing their requests, and a request that never ends costs it a bounded
// amount of memory and log.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <stop_token>
#include <thread>

#include "catalogue/catalogue_address.h"
#include "catalogue/fetch_document.h"
#include "support/catalogue_service_process.h"
#include "support/recording_messages.h"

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
  bool Send(std::string_view bytes) {
    return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) > 0;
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
  catalogue::HttpClient client(CatalogueServiceProcess::CaFile(),
                               {std::chrono::seconds(10), std::chrono::seconds(10)});
  RecordingMessages messages;
  const auto start = Clock::now();
  const auto text =
      catalogue::FetchDocument(client, catalogue::NewArrivalsAddress(service.Host()), messages);
  if (!text) failure = messages.messages.empty() ? "no text" : messages.messages.front();
  return Clock::now() - start;
}

TEST(ServiceLoadTest, AnswersWhileSlowAndIdleClientsHoldConnections) {
  CatalogueServiceProcess service;
  service.SetDocument("new_arrivals", R"({"corners":[]})");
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
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // let them settle in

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
  for (int wait = 0; wait < 50 && service.RequestLog().empty(); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto log = service.RequestLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_LT(log[0].size(), 10u * 1024) << log[0].substr(0, 200);
  EXPECT_NE(log[0].find(R"("cut":true)"), std::string::npos);
}

}  // namespace
