// Catalogue downloads go through the proxy that https_proxy (or HTTPS_PROXY) names,
// as a CONNECT tunnel, unless no_proxy exempts the host.
#include <gtest/gtest.h>

#include "catalogue/fetch_document.h"
#include "documents/catalogue_address.h"
#include "support/catalogue_service_process.h"
#include "support/logging_proxy.h"
#include "support/proxy_environment.h"
#include "support/recording_messages.h"

namespace {

// Each row downloads the same document and differs only in the environment. The download must
// succeed every time; what changes is whether the proxy has logged a tunnel to the service.
TEST(ProxyTest, TunnelsThroughTheNamedProxyUnlessTheHostIsExempt) {
  CatalogueServiceProcess service;
  service.SetDocument("new_arrivals", "{\"corners\":[]}");
  const LoggingProxy logging;
  const std::string proxy = "http://" + logging.HostAndPort();
  const std::string tunnel = "CONNECT " + service.Host() + "\n";

  struct Case {
    const char* name;
    std::initializer_list<std::pair<const char*, std::string>> environment;
    bool tunnelled;
  };
  const Case cases[] = {
      {"lower_case", {{"https_proxy", proxy}}, true},
      {"upper_case", {{"HTTPS_PROXY", proxy}}, true},
      {"exempt_host", {{"https_proxy", proxy}, {"no_proxy", "example.org,localhost"}}, false},
      {"exempt_everything", {{"https_proxy", proxy}, {"no_proxy", "*"}}, false},
      {"no_proxy_named", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The proxy is shared by all rows, so its log is emptied before each one.
    logging.Forget();
    // Set before the client is made and kept until the end of the row, so it covers the whole
    // download.
    const ProxyEnvironment environment(c.environment);
    net::HttpClient client(CatalogueServiceProcess::CaFile());
    RecordingMessages messages;
    EXPECT_EQ(
        catalogue::FetchDocument(client, documents::NewArrivalsAddress(service.Host()), messages),
        "{\"corners\":[]}");
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(logging.Tunnels(), c.tunnelled ? tunnel : "");
  }
}

// A proxy that cannot be reached fails the download: it is not quietly passed by.
TEST(ProxyTest, AnUnreachableProxyFailsTheDownload) {
  CatalogueServiceProcess service;
  service.SetDocument("new_arrivals", "{}");
  // The service itself is running and could be reached directly, so a download that fails shows
  // that the client did not go round the proxy.
  const ProxyEnvironment environment({{"https_proxy", "http://127.0.0.1:1"}});
  net::HttpClient client(CatalogueServiceProcess::CaFile());
  RecordingMessages messages;
  EXPECT_FALSE(
      catalogue::FetchDocument(client, documents::NewArrivalsAddress(service.Host()), messages));
  // Exactly one message is expected for the failed download.
  EXPECT_EQ(messages.messages, std::vector<std::string>{"EIdSocketError"});
}

}  // namespace
