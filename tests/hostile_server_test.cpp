// Downloads from a server that misbehaves on purpose: every fault ends the
// download with the class name of its failure, never with a hang, a crash or a
// body it should not deliver; a slow download that keeps moving is never cut.
#include <gtest/gtest.h>

#include <chrono>
#include <variant>

#include "catalogue/fetch_document.h"
#include "documents/catalogue_address.h"
#include "net/http_client.h"
#include "support/allocation_count.h"
#include "support/case_name.h"
#include "support/catalogue_service_process.h"
#include "support/fault_tls_server.h"
#include "support/recording_messages.h"

namespace {

using net::HttpClient;
using net::HttpError;
using net::HttpLimits;
using std::chrono::seconds;

// Short limits, so that a stall fails in seconds instead of a minute, yet long
// enough that a loaded machine does not look like a stalled server.
const HttpLimits kTestLimits{seconds(2), seconds(2), 1000};

// How long a failure may take: a timeout its limit (a stall is noticed within two
// of its periods) and slack for a loaded machine, far below the default limits a
// client that ignored these would wait out. Any other failure waits on no timer
// (its class says which limit ended it), yet gets the same slack: on two busy cores
// under Wine an oversized header took just over a stall period to be refused.
std::chrono::milliseconds FailureBound(const std::string& className) {
  const std::chrono::milliseconds slack = seconds(3);
  if (className == "EConnectTimeout") return kTestLimits.connectTimeout + slack;
  if (className == "EReadTimeout") return 2 * kTestLimits.stallTimeout + slack;
  return kTestLimits.stallTimeout + slack;
}

struct Body {
  std::string text;
};
struct Failure {
  std::string className;
};

struct FaultCase {
  const char* name;
  const char* listener;
  const char* path;
  std::variant<Body, Failure> outcome;
  size_t maxBodyBytes = kTestLimits.maxBodyBytes;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class HostileServerTest : public testing::TestWithParam<FaultCase> {
 protected:
  static void SetUpTestSuite() { server_ = new FaultTlsServer(); }
  static void TearDownTestSuite() { delete server_; }
  static FaultTlsServer* server_;
};

FaultTlsServer* HostileServerTest::server_ = nullptr;

TEST_P(HostileServerTest, EndsAsItShould) {
  const FaultCase& c = GetParam();
  HttpLimits limits = kTestLimits;
  limits.maxBodyBytes = c.maxBodyBytes;
  HttpClient client(CatalogueServiceProcess::CaFile(), limits);
  const auto start = std::chrono::steady_clock::now();
  std::variant<Body, Failure> outcome;
  std::string failure;
  const size_t peak = PeakHeldDuring([&] {
    try {
      outcome = Body{client.Get(server_->Address(c.listener, c.path))};
    } catch (const HttpError& error) {
      outcome = Failure{error.ClassName()};
      failure = error.ClassName() + " (" + error.what() + ")";
    }
  });
  const auto took = std::chrono::steady_clock::now() - start;
  std::cout << "  " << c.name << ": " << (failure.empty() ? "delivered" : failure) << "; held "
            << peak << " bytes at the most\n";
  // The body, with its room to grow, is what the client holds: never more than
  // 1.3 times the cap, whatever comes.
  EXPECT_LE(peak, c.maxBodyBytes * 13 / 10) << "held at the most";
  if (const auto* body = std::get_if<Body>(&c.outcome)) {
    ASSERT_TRUE(std::holds_alternative<Body>(outcome))
        << "failed with " << std::get<Failure>(outcome).className;
    EXPECT_EQ(std::get<Body>(outcome).text, body->text);
  } else {
    ASSERT_TRUE(std::holds_alternative<Failure>(outcome))
        << "delivered " << std::get<Body>(outcome).text.size() << " bytes";
    const std::string& className = std::get<Failure>(c.outcome).className;
    EXPECT_EQ(std::get<Failure>(outcome).className, className);
    EXPECT_LT(took, FailureBound(className)) << "the limit that ends it was not kept";
  }
}

const std::string kAtCap(1000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Faults, HostileServerTest,
    testing::Values(
        FaultCase{"sound", "good", "/ok", Body{R"({"ok":1})"}},
        FaultCase{"reset_after_request", "good", "/reset", Failure{"EConnectionClosedEarly"}},
        FaultCase{"closed_before_status", "good", "/close", Failure{"EConnectionClosedEarly"}},
        FaultCase{"short_body", "good", "/short", Failure{"EConnectionClosedEarly"}},
        FaultCase{"bad_chunking", "good", "/bad-chunking", Failure{"EConnectionClosedEarly"}},
        // Not followed: the redirect's own body is the document.
        FaultCase{"redirect", "good", "/redirect", Body{"moved"}},
        FaultCase{"stall_before_status", "good", "/stall-before-status", Failure{"EReadTimeout"}},
        FaultCase{"stall_in_body", "good", "/stall-in-body", Failure{"EReadTimeout"}},
        // A byte every quarter-second for over five seconds: twice the stall limit and more.
        FaultCase{"slow_but_moving", "good", "/slow", Body{"slow-but-still-moving"}},
        FaultCase{"at_the_cap", "good", "/at-cap", Body{kAtCap}},
        FaultCase{"at_the_cap_chunked", "good", "/at-cap-chunked", Body{kAtCap}},
        FaultCase{"over_the_cap", "good", "/over-cap", Failure{"EBodyTooLarge"}},
        FaultCase{"over_the_cap_chunked", "good", "/over-cap-chunked", Failure{"EBodyTooLarge"}},
        // Only a client that stops at the cap ends this one. Its cap lies a little
        // above a power of two of the server's chunks, where a room that doubled
        // past the cap would hold nearly three times the cap, the old room included.
        FaultCase{"endless_body", "good", "/endless", Failure{"EBodyTooLarge"},
                  (size_t{1} << 20) + (size_t{64} << 10)},
        FaultCase{"expired_certificate", "expired", "/ok", Failure{"ECertificateNotVerified"}},
        FaultCase{"wrong_host_certificate", "wrong_host", "/ok",
                  Failure{"ECertificateNotVerified"}},
        FaultCase{"self_signed_certificate", "self_signed", "/ok",
                  Failure{"ECertificateNotVerified"}},
        FaultCase{"client_only_certificate", "not_for_servers", "/ok",
                  Failure{"ECertificateNotVerified"}},
        FaultCase{"tls_below_1_2", "tls1_1", "/ok", Failure{"ETlsHandshakeFailed"}},
        FaultCase{"no_tls_handshake", "silent", "/ok", Failure{"EConnectTimeout"}},
        // Header sections that never end stop at the header limit, not in memory.
        FaultCase{"endless_header_line", "good", "/endless-header-line",
                  Failure{"EHttpTransferFailed"}},
        FaultCase{"endless_header_lines", "good", "/endless-header-lines",
                  Failure{"EHttpTransferFailed"}},
        FaultCase{"interim_response_passed_over", "good", "/interim-then-ok", Body{R"({"ok":1})"}},
        FaultCase{"body_until_the_close", "good", "/to-the-end", Body{"until-the-close"}},
        FaultCase{"not_http", "good", "/not-http", Failure{"EHttpTransferFailed"}},
        // Refused on the declared length, without waiting for the body.
        FaultCase{"length_over_the_cap", "good", "/length-over-cap", Failure{"EBodyTooLarge"}},
        FaultCase{"chunk_longer_than_said", "good", "/chunk-longer-than-said",
                  Failure{"EConnectionClosedEarly"}}),
    CaseName());

// A kept connection that the server closes as the next request arrives, or that
// holds bytes beyond the response: the next request is answered on a new one.
TEST(KeptConnectionTest, TheNextRequestIsAnsweredOnANewConnection) {
  FaultTlsServer server;
  struct Case {
    const char* path;
    const char* body;
  };
  for (const Case& c : {Case{"/once-then-close", "once"}, Case{"/with-bytes-beyond", "hi"}}) {
    SCOPED_TRACE(c.path);
    HttpClient client(CatalogueServiceProcess::CaFile(), kTestLimits);
    const std::string address = server.Address("good", c.path);
    EXPECT_EQ(client.Get(address), c.body);
    EXPECT_EQ(client.Get(address), c.body);
  }
}

// The stall reaches the user like every other failed download: a box with the
// class name.
TEST(HostileServerFetchTest, AStalledDownloadShowsItsClassName) {
  FaultTlsServer server;
  HttpClient client(CatalogueServiceProcess::CaFile(), kTestLimits);
  RecordingMessages messages;
  const std::string host = "localhost:" + std::to_string(server.Port("good"));
  EXPECT_FALSE(catalogue::FetchDocument(client, documents::NewArrivalsAddress(host), messages));
  EXPECT_EQ(messages.messages, std::vector<std::string>{"EReadTimeout"});
}

}  // namespace
