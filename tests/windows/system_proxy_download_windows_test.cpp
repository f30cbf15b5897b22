// Downloads on Windows go through the proxy of the user's Internet Options when the
// environment names none, and through the environment's when it does.
#include <gtest/gtest.h>

#include <string>

#include "catalogue/fetch_document.h"
#include "documents/catalogue_address.h"
#include "support/catalogue_service_process.h"
#include "support/logging_proxy.h"
#include "support/proxy_environment.h"
#include "support/recording_messages.h"
#include "windows/internet_options.h"

namespace {

TEST(SystemProxyDownloadTest, FollowsTheInternetOptionsUnlessTheEnvironmentNamesAProxy) {
  CatalogueServiceProcess service;
  service.SetDocument("new_arrivals", "{\"corners\":[]}");
  const LoggingProxy logging;
  const std::string proxy = logging.HostAndPort();
  const std::string nothingListens = "127.0.0.1:1";
  const std::string tunnel = "CONNECT " + service.Host() + "\n";
  InternetOptionsProxy options;

  const struct {
    const char* name;
    std::string environmentProxy;  // https_proxy, or none when empty
    bool optionsUseProxy;
    std::string optionsProxy;
    bool downloaded;
    bool tunnelled;
  } cases[] = {
      {"options_proxy", "", true, proxy, true, true},
      {"options_proxy_per_scheme", "", true, "http=" + nothingListens + ";https=" + proxy, true,
       true},
      {"options_proxy_ticked_off", "", false, nothingListens, true, false},
      // An Options proxy that cannot be reached fails the download, as one named
      // in the environment does: it is not quietly passed by.
      {"options_proxy_unreachable", "", true, nothingListens, false, false},
      {"environment_first", "http://" + proxy, true, nothingListens, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logging.Forget();
    const ProxyEnvironment environment =
        c.environmentProxy.empty() ? ProxyEnvironment()
                                   : ProxyEnvironment({{"https_proxy", c.environmentProxy}});
    options.Set(c.optionsUseProxy, c.optionsProxy);
    net::HttpClient client(CatalogueServiceProcess::CaFile());
    RecordingMessages messages;
    const auto document =
        catalogue::FetchDocument(client, documents::NewArrivalsAddress(service.Host()), messages);
    EXPECT_EQ(document.has_value(), c.downloaded);
    EXPECT_EQ(messages.messages.empty(), c.downloaded);
    EXPECT_EQ(logging.Tunnels(), c.tunnelled ? tunnel : "");
  }
}

}  // namespace
