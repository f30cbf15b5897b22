// The streams' transport against real servers on loopback: every segment lands whole
// in its file or is reported with why, and text comes back with its final address.
#include "net/stream_fetcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "documents/catalogue_address.h"
#include "net/http_error.h"
#include "support/catalogue_service_process.h"
#include "support/logging_proxy.h"
#include "support/proxy_environment.h"
#include "support/stream_server.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using net::SegmentFailure;
using net::SegmentRequest;
using net::StreamFetcher;
using net::StreamLimits;

// Retries a few milliseconds apart, so that three tries cost nothing.
StreamLimits QuickLimits(int connections = 8) {
  StreamLimits limits;
  limits.connections = connections;
  limits.retryPauses = {5ms, 5ms};
  return limits;
}

// A transport stream's first byte, then bytes of n's own, so that a file holding
// another segment's body shows.
std::string SegmentBytes(int n, size_t size = 3000) {
  std::string bytes = "\x47";
  while (bytes.size() < size) bytes += "segment " + std::to_string(n) + ";";
  return bytes.substr(0, size);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files a fetch left that are no whole segment.
int PartialFiles(const std::filesystem::path& folder) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    count += entry.path().extension() == ".partial" ? 1 : 0;
  return count;
}

// Refuses a body that does not open as a transport stream.
std::optional<std::string> TransportStreamCheck(const SegmentRequest&, std::string_view first) {
  if (first.starts_with('\x47')) return std::nullopt;
  return "not a transport stream";
}

struct Fetched {
  std::vector<SegmentFailure> failures;
  std::set<size_t> landed;
};

Fetched FetchAll(
    StreamFetcher& fetcher, const std::vector<SegmentRequest>& requests,
    const std::function<bool(const std::set<size_t>&)>& keepGoing = [](const std::set<size_t>&) {
      return true;
    }) {
  Fetched fetched;
  fetched.failures = fetcher.FetchAll(
      requests, TransportStreamCheck, [&](size_t index) { fetched.landed.insert(index); },
      [&] { return keepGoing(fetched.landed); });
  return fetched;
}

// count segments s0.ts, s1.ts... served by server, each asked for into out.
std::vector<SegmentRequest> ServedSegments(StreamServer& server, const TempFolder& out, int count) {
  std::vector<SegmentRequest> requests;
  for (int i = 0; i < count; ++i) {
    const std::string name = "s" + std::to_string(i) + ".ts";
    server.Files().Write(name, SegmentBytes(i));
    requests.push_back({server.Address(name), std::nullopt, out.Path() / name});
  }
  return requests;
}

TEST(StreamFetcherTest, ManySegmentsLandOverFewKeptConnections) {
  StreamServer server;
  const TempFolder out;
  const std::vector<SegmentRequest> requests = ServedSegments(server, out, 30);
  StreamFetcher fetcher(std::nullopt, QuickLimits(8));
  const Fetched fetched = FetchAll(fetcher, requests);
  EXPECT_TRUE(fetched.failures.empty());
  EXPECT_EQ(fetched.landed.size(), 30u);
  for (int i = 0; i < 30; ++i) {
    const std::string name = "s" + std::to_string(i) + ".ts";
    EXPECT_EQ(ReadFile(out.Path() / name), SegmentBytes(i)) << name;
    EXPECT_EQ(server.Requests(name), 1) << name;
  }
  EXPECT_LE(server.Connections(), 8u);
  EXPECT_LT(server.Connections(), 30u);
  EXPECT_EQ(PartialFiles(out.Path()), 0);
}

TEST(StreamFetcherTest, RangesOfOneFileLandAsTheirSlices) {
  StreamServer server;
  const TempFolder out;
  const std::string whole = SegmentBytes(7, 5000);
  server.Files().Write("whole.ts", whole);
  const std::pair<uint64_t, uint64_t> ranges[] = {
      {0, 1200},     // the head, from the first byte
      {1200, 2300},  // the middle, right after it
      {4990, 10},    // the last bytes
  };
  std::vector<SegmentRequest> requests;
  for (const auto& range : ranges)
    requests.push_back({server.Address("whole.ts"), range,
                        out.Path() / ("at" + std::to_string(range.first) + ".ts")});
  StreamFetcher fetcher(std::nullopt, QuickLimits());
  EXPECT_TRUE(fetcher
                  .FetchAll(
                      requests, nullptr, [](size_t) {}, [] { return true; })
                  .empty());
  for (const SegmentRequest& request : requests)
    EXPECT_EQ(ReadFile(request.file), whole.substr(request.range->first, request.range->second))
        << request.file;
}

// One segment under a server's quirk, beside a plain one that must land whatever
// becomes of it.
TEST(StreamFetcherTest, ASegmentLandsOrIsReportedWithWhy) {
  struct Case {
    const char* name;
    std::string served;  // the bytes of "s.ts"
    // Sets the server up; the address to ask for.
    std::function<std::string(StreamServer&)> arrange;
    std::string reason;  // the failure's reason begins so; empty: it lands
    int requests;        // that came for s.ts
  };
  const auto plain = [](StreamServer& server) { return server.Address("s.ts"); };
  const Case cases[] = {
      {"plain", SegmentBytes(1), plain, "", 1},
      // Two failed tries, and the third lands.
      {"fails_twice_then_answers", SegmentBytes(1),
       [](StreamServer& server) {
         server.FailNext("s.ts", 2);
         return server.Address("s.ts");
       },
       "", 3},
      // Every try fails: reported after the last of three.
      {"missing", "", [](StreamServer& server) { return server.Address("none.ts"); }, "status 404",
       0},
      {"server_error_every_time", SegmentBytes(1),
       [](StreamServer& server) {
         server.FailNext("s.ts", 3, 503);
         return server.Address("s.ts");
       },
       "status 503", 3},
      // A chain of two redirects is followed to the segment.
      {"redirected_twice", SegmentBytes(1),
       [](StreamServer& server) {
         server.Redirect("r1.ts", server.Address("r2.ts"));
         server.Redirect("r2.ts", server.Address("s.ts"));
         return server.Address("r1.ts");
       },
       "", 1},
      // Ten redirects pass the bound of eight: the segment is never asked for.
      {"redirected_past_the_bound", SegmentBytes(1),
       [](StreamServer& server) {
         for (int i = 0; i < 10; ++i)
           server.Redirect("r" + std::to_string(i) + ".ts",
                           server.Address(i == 9 ? "s.ts" : "r" + std::to_string(i + 1) + ".ts"));
         return server.Address("r0.ts");
       },
       "EHttpTransferFailed", 0},
      // Content-Length says 3000, the connection ends after 1000.
      {"shorter_than_declared", SegmentBytes(1),
       [](StreamServer& server) {
         server.Truncate("s.ts", 1000);
         return server.Address("s.ts");
       },
       "EConnectionClosedEarly", 3},
      // A whole body that is no segment (a portal's page) is refused by the check.
      {"refused_by_the_check", "<html>sign in</html>", plain, "not a transport stream", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamServer server;
    const TempFolder out;
    server.Files().Write("s.ts", c.served);
    server.Files().Write("other.ts", SegmentBytes(2));
    const std::vector<SegmentRequest> requests{
        {c.arrange(server), std::nullopt, out.Path() / "s.ts"},
        {server.Address("other.ts"), std::nullopt, out.Path() / "other.ts"},
    };
    StreamFetcher fetcher(std::nullopt, QuickLimits());
    const Fetched fetched = FetchAll(fetcher, requests);
    EXPECT_EQ(server.Requests("s.ts"), c.requests);
    EXPECT_EQ(ReadFile(out.Path() / "other.ts"), SegmentBytes(2));
    EXPECT_EQ(PartialFiles(out.Path()), 0);
    if (c.reason.empty()) {
      EXPECT_TRUE(fetched.failures.empty());
      EXPECT_EQ(fetched.landed, (std::set<size_t>{0, 1}));
      EXPECT_EQ(ReadFile(out.Path() / "s.ts"), c.served);
      continue;
    }
    EXPECT_EQ(fetched.landed, std::set<size_t>{1});
    EXPECT_FALSE(std::filesystem::exists(out.Path() / "s.ts"));
    ASSERT_EQ(fetched.failures.size(), 1u);
    EXPECT_EQ(fetched.failures[0].index, 0u);
    EXPECT_TRUE(fetched.failures[0].reason.starts_with(c.reason)) << fetched.failures[0].reason;
    EXPECT_EQ(fetched.failures[0].tries, 3);
  }
}

// Told to stop once the first segment landed, the fetch ends the one under way and
// reports it with those never started.
TEST(StreamFetcherTest, StopsWhenToldAndLeavesOnlyWholeSegments) {
  StreamServer server;
  const TempFolder out;
  const std::vector<SegmentRequest> requests = ServedSegments(server, out, 10);
  // Under way, and not answered, when the first lands.
  for (int i = 1; i < 10; ++i) server.Hold("s" + std::to_string(i) + ".ts");
  StreamFetcher fetcher(std::nullopt, QuickLimits(2));
  const Fetched fetched =
      FetchAll(fetcher, requests, [](const std::set<size_t>& landed) { return landed.empty(); });
  EXPECT_EQ(fetched.landed, std::set<size_t>{0});
  EXPECT_EQ(ReadFile(out.Path() / "s0.ts"), SegmentBytes(0));
  ASSERT_EQ(fetched.failures.size(), 9u);
  for (size_t i = 0; i < fetched.failures.size(); ++i) {
    EXPECT_EQ(fetched.failures[i].index, i + 1);  // in the requests' order
    EXPECT_EQ(fetched.failures[i].reason, "stopped");
  }
  EXPECT_EQ(PartialFiles(out.Path()), 0);
  EXPECT_FALSE(std::filesystem::exists(out.Path() / "s1.ts"));
}

TEST(StreamFetcherTest, GetsTextWithItsFinalAddress) {
  StreamServer server;
  const std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n";
  server.Files().Write("list.m3u8", playlist);
  server.Files().Write("large.m3u8", std::string(1000, '#'));
  server.Redirect("moved.m3u8", server.Address("list.m3u8"));
  struct Case {
    const char* name;
    std::string url;
    std::string failure;  // the class name; empty: the playlist at list.m3u8 comes back
  };
  const Case cases[] = {
      {"direct", server.Address("list.m3u8"), ""},
      // The address reported is the redirect's target, where relative URIs resolve.
      {"redirected", server.Address("moved.m3u8"), ""},
      {"missing", server.Address("none.m3u8"), "EHttpStatus"},
      // Over the 100 bytes these limits allow.
      {"too_large", server.Address("large.m3u8"), "EBodyTooLarge"},
      {"another_scheme", "file:///etc/passwd", "EBadAddress"},
      // A space would have libcurl ask for another address than the one written.
      {"unsafe_byte", server.Address("list.m3u8") + " x", "EBadAddress"},
  };
  StreamLimits limits = QuickLimits();
  limits.maxTextBytes = 100;
  StreamFetcher fetcher(std::nullopt, limits);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const net::FetchedText text = fetcher.GetText(c.url);
      EXPECT_EQ(c.failure, "");
      EXPECT_EQ(text.body, playlist);
      EXPECT_EQ(text.address, server.Address("list.m3u8"));
    } catch (const net::HttpError& error) {
      EXPECT_EQ(error.ClassName(), c.failure) << error.what();
    }
  }
  try {
    fetcher.GetText(server.Address("none.m3u8"));
    ADD_FAILURE() << "a missing playlist came back";
  } catch (const net::HttpError& error) {
    EXPECT_STREQ(error.what(), "status 404");
  }
}

// Over https the catalogue's TLS rules hold: its authority is trusted, another is not.
TEST(StreamFetcherTest, HttpsFollowsTheCatalogueTrust) {
  CatalogueServiceProcess service;
  const std::string body = SegmentBytes(3);
  service.SetDocument("new_arrivals", body);
  const std::string url = documents::NewArrivalsAddress(service.Host());
  struct Case {
    const char* name;
    std::string caFile;
    std::string failure;  // the class name; empty: the body comes back and lands
  };
  const Case cases[] = {
      {"service_authority", CatalogueServiceProcess::CaFile(), ""},
      {"unknown_authority", std::string(ONDOLIN_STRANGER_CERT_DIR) + "/ca.pem",
       "ECertificateNotVerified"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamFetcher fetcher(c.caFile, QuickLimits());
    const TempFolder out;
    const Fetched fetched = FetchAll(fetcher, {{url, std::nullopt, out.Path() / "s.ts"}});
    if (c.failure.empty()) {
      EXPECT_EQ(fetcher.GetText(url).body, body);
      EXPECT_TRUE(fetched.failures.empty());
      EXPECT_EQ(ReadFile(out.Path() / "s.ts"), body);
      continue;
    }
    try {
      fetcher.GetText(url);
      ADD_FAILURE() << "an unknown authority was trusted";
    } catch (const net::HttpError& error) {
      EXPECT_EQ(error.ClassName(), c.failure) << error.what();
    }
    ASSERT_EQ(fetched.failures.size(), 1u);
    EXPECT_TRUE(fetched.failures[0].reason.starts_with(c.failure)) << fetched.failures[0].reason;
  }
}

// Each scheme goes through its own proxy variable. The logging proxy tunnels only
// and answers any other request 403, so a 403 shows the request went to it.
TEST(StreamFetcherTest, FollowsTheProxyOfEachScheme) {
  StreamServer server;
  server.Files().Write("s.ts", SegmentBytes(1));
  CatalogueServiceProcess service;
  service.SetDocument("new_arrivals", SegmentBytes(1));
  const LoggingProxy logging;
  const std::string proxy = "http://" + logging.HostAndPort();
  struct Case {
    const char* name;
    std::initializer_list<std::pair<const char*, std::string>> environment;
    std::string url;
    std::string failure;  // the reason; empty: it lands
    std::string tunnels;
  };
  const Case cases[] = {
      {"http_through_http_proxy",
       {{"http_proxy", proxy}},
       server.Address("s.ts"),
       "status 403",
       ""},
      // An https proxy is not one for http addresses.
      {"http_past_https_proxy", {{"HTTPS_PROXY", proxy}}, server.Address("s.ts"), "", ""},
      {"http_exempt_host",
       {{"http_proxy", proxy}, {"no_proxy", "127.0.0.1"}},
       server.Address("s.ts"),
       "",
       ""},
      {"https_through_https_proxy",
       {{"https_proxy", proxy}},
       documents::NewArrivalsAddress(service.Host()),
       "",
       "CONNECT " + service.Host() + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logging.Forget();
    const ProxyEnvironment environment(c.environment);
    StreamFetcher fetcher(CatalogueServiceProcess::CaFile(), QuickLimits());
    const TempFolder out;
    const Fetched fetched = FetchAll(fetcher, {{c.url, std::nullopt, out.Path() / "s.ts"}});
    if (c.failure.empty()) {
      EXPECT_TRUE(fetched.failures.empty());
      EXPECT_EQ(ReadFile(out.Path() / "s.ts"), SegmentBytes(1));
    } else {
      ASSERT_EQ(fetched.failures.size(), 1u);
      EXPECT_EQ(fetched.failures[0].reason, c.failure);
    }
    EXPECT_EQ(logging.Tunnels(), c.tunnels);
  }
}

TEST(ResolveAddressTest, ResolvesAgainstThePlaylistAndKeepsToHttp) {
  const std::string base = "http://host.example/a/b/list.m3u8?token=1";
  struct Case {
    std::string base;
    std::string reference;
    std::optional<std::string> resolved;
  };
  const Case cases[] = {
      // A name beside the playlist; the playlist's query is not carried over.
      {base, "seg1.ts", "http://host.example/a/b/seg1.ts"},
      {base, "../x.ts", "http://host.example/a/x.ts"},
      {base, "/abs.ts", "http://host.example/abs.ts"},
      // Another host, same scheme.
      {base, "//cdn.example/p.ts", "http://cdn.example/p.ts"},
      {base, "http://other.example/s.ts", "http://other.example/s.ts"},
      {base, "https://other.example/s.ts", "https://other.example/s.ts"},
      // A reference's own query is kept.
      {base, "seg2.ts?sig=abc&n=2", "http://host.example/a/b/seg2.ts?sig=abc&n=2"},
      {"https://host.example/live/index.m3u8", "720/index.m3u8",
       "https://host.example/live/720/index.m3u8"},
      // A playlist must not send us off the web.
      {base, "file:///etc/passwd", std::nullopt},
      {base, "ftp://other.example/s.ts", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(net::ResolveAddress(c.base, c.reference), c.resolved) << c.reference;
}

}  // namespace
