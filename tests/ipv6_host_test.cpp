// A catalogue host named by its IPv6 loopback address, brackets and all, reaches
// the service: the transport connects over IPv6, the certificate names ::1, and the
// Host header carries the host as it was written.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>

#include "catalogue/fetch_document.h"
#include "documents/catalogue_address.h"
#include "support/catalogue_service_process.h"
#include "support/recording_messages.h"

namespace {

std::string HostHeader(const std::string& loggedRequest) {
  rapidjson::Document request;
  request.Parse(loggedRequest.c_str());
  for (const auto& header : request["headers"].GetArray()) {
    if (std::string(header[0].GetString()) == "Host") return header[1].GetString();
  }
  return {};
}

TEST(Ipv6HostTest, DownloadsTheCatalogueAndASeriesFromIpv6Loopback) {
  CatalogueServiceProcess service({}, true);
  ASSERT_EQ(service.Host().substr(0, 6), "[::1]:");
  service.SetDocument("new_arrivals", R"({"corners":[]})");
  service.SetDocument("series/S_c", R"({"main":{}})");
  const struct {
    std::string address;
    std::string body;
  } cases[] = {
      {documents::NewArrivalsAddress(service.Host()), R"({"corners":[]})"},
      {documents::SeriesAddress(service.Host(), "S", "c"), R"({"main":{}})"},
  };
  net::HttpClient client(CatalogueServiceProcess::CaFile());
  for (const auto& c : cases) {
    RecordingMessages messages;
    EXPECT_EQ(catalogue::FetchDocument(client, c.address, messages), c.body) << c.address;
    EXPECT_EQ(messages.messages, std::vector<std::string>{}) << c.address;
  }
  const std::vector<std::string> requests = service.RequestLog();
  ASSERT_EQ(requests.size(), 2u);
  for (const std::string& request : requests) EXPECT_EQ(HostHeader(request), service.Host());
}

}  // namespace
