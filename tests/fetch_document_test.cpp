#include "catalogue/fetch_document.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <set>

#include "documents/catalogue_address.h"
#include "documents/document_cursor.h"
#include "support/allocation_count.h"
#include "support/catalogue_service_process.h"
#include "support/poll_until.h"
#include "support/recording_messages.h"
#include "support/silent_listener.h"

namespace {

using catalogue::DocumentText;
using catalogue::FetchDocument;
using catalogue::PendingDocument;
using net::HttpClient;

TEST(DocumentTextTest, DropsByteOrderMarkAndEveryLineBreak) {
  struct Case {
    std::string body;
    std::string text;
  };
  const Case cases[] = {
      {"{\r\n \"a\": \"x\r\ny\"\r\n}\r\n", "{ \"a\": \"xy\"}"},
      {"\xEF\xBB\xBF{\"a\":1}", "{\"a\":1}"},
      {"a\rb\nc\r\n\n\rd", "abcd"},
      {"", ""},
      {"\xEF\xBB\xBF", ""},
      {"mid\xEF\xBB\xBF"
       "dle",
       "mid\xEF\xBB\xBF"
       "dle"},                                          // only a leading mark is dropped
      {"bad \xC3\x28 byte", "bad \xEF\xBF\xBD( byte"},  // invalid UTF-8 decodes to U+FFFD
  };
  for (const Case& c : cases) EXPECT_EQ(DocumentText(c.body), c.text) << c.body;
}

class FetchDocumentTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { service_ = new CatalogueServiceProcess(); }
  static void TearDownTestSuite() { delete service_; }
  void SetUp() override { service_->ClearDocuments(); }

  std::optional<std::string> Fetch(HttpClient& client) {
    return FetchDocument(client, documents::NewArrivalsAddress(service_->Host()), messages_);
  }

  static rapidjson::Document LoggedRequest(size_t index) {
    rapidjson::Document request;
    request.Parse(service_->RequestLog().at(index).c_str());
    return request;
  }

  static CatalogueServiceProcess* service_;
  HttpClient client_{CatalogueServiceProcess::CaFile()};
  RecordingMessages messages_;
};

CatalogueServiceProcess* FetchDocumentTest::service_ = nullptr;

TEST_F(FetchDocumentTest, DeliversTheBodyWhateverTheStatus) {
  struct Case {
    const char* name;
    std::string body;
    std::string head;
    std::string text;
  };
  const Case cases[] = {
      {"ok", "{\"corners\":[]}\r\n", "", "{\"corners\":[]}"},
      {"not_found_html", "<html>\r\n<h1>404</h1>\r\n</html>", "404\nContent-Type: text/html",
       "<html><h1>404</h1></html>"},
      {"server_error", "{\"error\":1}", "500", "{\"error\":1}"},
      {"redirect_not_followed", "moved", "301\nLocation: /elsewhere", "moved"},
      {"byte_order_mark", "\xEF\xBB\xBF{}", "", "{}"},
      {"empty", "", "204", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = service_->RequestLog().size();
    service_->SetDocument("new_arrivals", c.body, c.head);
    EXPECT_EQ(Fetch(client_), c.text);
    EXPECT_EQ(service_->RequestLog().size(), before + 1);  // a redirect is not followed
  }
  EXPECT_TRUE(messages_.messages.empty());
}

// A downloaded document of a few megabytes becomes the cursor's in the transport's
// own buffer: a valid body is never copied on its way (before, it was held twice at
// the UTF-8 check and twice again at the cursor), and a body with a byte to repair
// is copied once.
TEST_F(FetchDocumentTest, HandsTheBodyToTheCursorInItsOwnBuffer) {
  struct Case {
    const char* name;
    std::string start;  // before the document
    std::string piece;  // the title, repeated
    std::string read;   // what the cursor reads of each piece
    double held;        // at the most, as a multiple of the body
  };
  const Case cases[] = {
      {"valid", "", "ジャズ番組", "ジャズ番組", 1.1},
      {"line_breaks", "", "ジャズ\r\n番組", "ジャズ番組", 1.1},
      {"byte_order_mark", "\xEF\xBB\xBF", "ジャズ番組", "ジャズ番組", 1.1},
      // The body and its repaired text, longer by two bytes a piece.
      {"invalid_byte", "", "ジャズ\xFF番組", "ジャズ\xEF\xBF\xBD番組", 2.2},
  };
  constexpr int kPieces = 200'000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string title;
    std::string read;
    for (int i = 0; i < kPieces; ++i) title += c.piece, read += c.read;
    const std::string body = c.start + R"({"corners":[{"id":1,"title":")" + title + R"("}]})";
    service_->SetDocument("new_arrivals", body);
    bool titleRead = false;
    const size_t peak = PeakHeldDuring([&] {
      documents::DocumentCursor cursor(
          catalogue::DownloadDocument(client_, documents::NewArrivalsAddress(service_->Host())));
      ASSERT_TRUE(cursor.Find("corners[0]"));
      cursor.Recurse();
      while (cursor.Next()) {
        if (cursor.Key() != "title") continue;
        titleRead = cursor.AsStringView() == read;
      }
    });
    EXPECT_TRUE(titleRead);
    EXPECT_LE(static_cast<double>(peak), c.held * static_cast<double>(body.size()))
        << "held " << peak << " bytes for a body of " << body.size();
  }
}

TEST_F(FetchDocumentTest, SendsExactlyTheseRequestHeaders) {
  service_->SetDocument("new_arrivals", "{}");
  ASSERT_TRUE(Fetch(client_));
  const rapidjson::Document request = LoggedRequest(service_->RequestLog().size() - 1);
  EXPECT_STREQ(request["method"].GetString(), "GET");
  EXPECT_STREQ(request["version"].GetString(), "HTTP/1.1");
  EXPECT_STREQ(request["target"].GetString(),
               "/radio-api/app/v1/web/ondemand/corners/new_arrivals");
  std::map<std::string, std::string> headers;
  for (const auto& header : request["headers"].GetArray()) {
    headers[header[0].GetString()] = header[1].GetString();
  }
  const std::map<std::string, std::string> expected{
      {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
      {"Host", service_->Host()},
      {"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"},
  };
  EXPECT_EQ(headers, expected);
}

TEST_F(FetchDocumentTest, KeepsOneConnectionUntilDisconnect) {
  service_->SetDocument("new_arrivals", "{}");
  ASSERT_TRUE(Fetch(client_));
  ASSERT_TRUE(Fetch(client_));
  client_.Disconnect();
  ASSERT_TRUE(Fetch(client_));
  const size_t last = service_->RequestLog().size() - 1;
  const int first = LoggedRequest(last - 2)["remote_port"].GetInt();
  EXPECT_EQ(LoggedRequest(last - 1)["remote_port"].GetInt(), first);
  EXPECT_NE(LoggedRequest(last)["remote_port"].GetInt(), first);
}

// The service closes a kept connection after five requests and after two idle
// seconds; the download after either goes on a new connection instead of failing.
TEST_F(FetchDocumentTest, ConnectsAgainOnceTheServiceHasClosedTheKeptConnection) {
  service_->SetDocument("new_arrivals", "{}");
  client_.Disconnect();
  const size_t first = service_->RequestLog().size();
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(Fetch(client_));
  const int idlePort = LoggedRequest(first + 5)["remote_port"].GetInt();
  ASSERT_TRUE(PollUntil([&] { return !service_->KeepsConnectionFrom(idlePort); },
                        std::chrono::seconds(30)));
  ASSERT_TRUE(Fetch(client_));
  EXPECT_TRUE(messages_.messages.empty());
  std::vector<int> ports;
  for (size_t i = first; i < first + 7; ++i)
    ports.push_back(LoggedRequest(i)["remote_port"].GetInt());
  EXPECT_EQ(std::set<int>(ports.begin(), ports.begin() + 5).size(), 1u);
  EXPECT_NE(ports[5], ports[4]);
  EXPECT_NE(ports[6], ports[5]);
}

TEST_F(FetchDocumentTest, ShowsOnlyTheClassNameOfAFailure) {
  struct Case {
    const char* name;
    std::string caFile;
    std::string address;
    std::string message;
  };
  const Case cases[] = {
      // Port 1 on loopback has no listener: the connection is refused.
      {"refused", CatalogueServiceProcess::CaFile(), documents::NewArrivalsAddress("127.0.0.1:1"),
       "EIdSocketError"},
      {"unknown_authority", std::string(ONDOLIN_STRANGER_CERT_DIR) + "/ca.pem",
       documents::NewArrivalsAddress(service_->Host()), "ECertificateNotVerified"},
      {"unreadable_authorities", std::string(ONDOLIN_STRANGER_CERT_DIR) + "/missing.pem",
       documents::NewArrivalsAddress(service_->Host()), "ECertificateNotVerified"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpClient client(c.caFile);
    RecordingMessages messages;
    EXPECT_FALSE(FetchDocument(client, c.address, messages).has_value());
    EXPECT_EQ(messages.messages, std::vector<std::string>{c.message});
  }
}

// A host text that is more than a host and port never reaches the network: it
// would otherwise ask another address (a path, query or fragment swallows the
// document's path, a NUL cuts the address short).
TEST_F(FetchDocumentTest, RefusesAHostThatIsMoreThanAHostAndPort) {
  service_->SetDocument("new_arrivals", "{}");
  service_->SetDocument("x", "{}");
  const std::string host = service_->Host();
  const std::string hosts[] = {
      host + "/x?q#",
      host + "/x#",
      host + "?q=",
      host + "#",
      "user@" + host,
      host + std::string(1, '\0') + "9",
      host.substr(0, host.size() - 1) + '\0',
  };
  const size_t before = service_->RequestLog().size();
  for (const std::string& bad : hosts) {
    RecordingMessages messages;
    EXPECT_FALSE(FetchDocument(client_, documents::NewArrivalsAddress(bad), messages));
    EXPECT_FALSE(FetchDocument(client_, documents::SeriesAddress(bad, "S", "c"), messages));
    EXPECT_EQ(messages.messages, (std::vector<std::string>{"EBadAddress", "EBadAddress"})) << bad;
  }
  EXPECT_EQ(service_->RequestLog().size(), before);
}

// A download started ahead is taken by the fetch of its address, its failure shown
// only then; a fetch of another address waits for it, drops it and downloads its own.
TEST_F(FetchDocumentTest, APendingDownloadIsTakenOnlyByAFetchOfItsAddress) {
  service_->SetDocument("new_arrivals", R"({"corners":[]})");
  service_->SetDocument("series/S_c", R"({"main":{}})");
  const std::string newArrivals = documents::NewArrivalsAddress(service_->Host());
  const std::string series = documents::SeriesAddress(service_->Host(), "S", "c");
  const std::string refused = documents::NewArrivalsAddress("127.0.0.1:1");
  struct Case {
    const char* name;
    std::string started;  // the pending download's address
    std::string fetched;
    std::optional<std::string> document;
    std::vector<std::string> requests;  // a part of each target the service was asked for
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"taken", newArrivals, newArrivals, R"({"corners":[]})", {"new_arrivals"}, {}},
      {"dropped",
       newArrivals,
       series,
       R"({"main":{}})",
       {"new_arrivals", "site_id=S&corner_site_id=c"},
       {}},
      {"failure_shown_when_taken", refused, refused, std::nullopt, {}, {"EIdSocketError"}},
      {"failure_dropped", refused, newArrivals, R"({"corners":[]})", {"new_arrivals"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = service_->RequestLog().size();
    HttpClient client(CatalogueServiceProcess::CaFile());
    RecordingMessages messages;
    PendingDocument pending(client, c.started);
    EXPECT_EQ(FetchDocument(client, pending, c.fetched, messages), c.document);
    EXPECT_EQ(messages.messages, c.messages);
    const auto log = service_->RequestLog();
    ASSERT_EQ(log.size() - before, c.requests.size());
    for (size_t i = 0; i < c.requests.size(); ++i) {
      const std::string target = LoggedRequest(before + i)["target"].GetString();
      EXPECT_NE(target.find(c.requests[i]), std::string::npos) << target;
    }
    // Once taken or dropped, nothing is pending: the next fetch downloads.
    messages = RecordingMessages();
    EXPECT_EQ(FetchDocument(client, pending, c.fetched, messages), c.document);
    EXPECT_EQ(messages.messages, c.messages);
    EXPECT_EQ(service_->RequestLog().size(), log.size() + (c.document ? 1 : 0));
  }
}

// A pending download that hangs (a listener that never answers the handshake)
// does not hold up its owner's end for the 30 s connect time: the client is
// abandoned, and later requests end at once.
TEST_F(FetchDocumentTest, APendingDownloadThatHangsEndsWhenItIsDestroyed) {
  const SilentListener listener;
  const std::string silent = listener.HostAndPort();

  HttpClient client(CatalogueServiceProcess::CaFile());
  const auto started = std::chrono::steady_clock::now();
  {
    PendingDocument pending(client, documents::NewArrivalsAddress(silent));
    ASSERT_TRUE(PollUntil([&] { return listener.HasConnection(); }));  // in the handshake
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  service_->SetDocument("new_arrivals", "{}");
  EXPECT_FALSE(Fetch(client));
  EXPECT_EQ(messages_.messages, std::vector<std::string>{"EAbandoned"});
}

}  // namespace
