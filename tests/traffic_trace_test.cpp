/*
 * Checks the text form of the traffic trace, first the marking of line breaks alone and then a
 * whole download from a local catalogue service. The trace is switched on by an environment
 * variable and read back from captured stderr.
 */
#include "net/traffic_trace.h"

#include <gtest/gtest.h>

#include <regex>

#include "documents/catalogue_address.h"
#include "net/http_client.h"
#include "support/catalogue_service_process.h"

namespace {

TEST(TrafficTraceTest, MarksEveryLineBreak) {
  // A pair \r\n counts as one break, and a lone \r or \n as its own. The tail \n\r\r\n therefore
  // gives <LF>, then <CR> for the \r that no \n follows, then <EOL>.
  EXPECT_EQ(net::MarkLineBreaks("a\r\nb\rc\nd\n\r\r\n"), "a<EOL>b<CR>c<LF>d<LF><CR><EOL>");
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(TrafficTraceTest, TracesOneDownloadFromConnectToDisconnect) {
  setenv("ONDOLIN_DEBUG_TRACE", "1", 1);
  CatalogueServiceProcess service;
  service.SetDocument("new_arrivals", "{\"corners\":[]}\n");
  net::HttpClient client(CatalogueServiceProcess::CaFile());

  // The capture spans Disconnect too, whose message must be the last line.
  testing::internal::CaptureStderr();
  client.Get(documents::NewArrivalsAddress(service.Host()));
  client.Disconnect();
  const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());
  unsetenv("ONDOLIN_DEBUG_TRACE");

  // The least possible is four lines: connected, one sent, one received, disconnected. The check
  // also guards lines[1] below.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front(), "Stat 接続しました。");
  EXPECT_EQ(lines.back(), "Stat 接続解除されました。");
  const std::string request =
      "GET /radio-api/app/v1/web/ondemand/corners/new_arrivals HTTP/1.1<EOL>Host: " +
      service.Host() +
      "<EOL>User-Agent: Mozilla/3.0 (compatible; Indy Library)<EOL>"
      "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8<EOL><EOL>";
  const std::regex sent("Sent .+ \\d\\d:\\d\\d:\\d\\d: (.*)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(lines[1], match, sent)) << lines[1];
  EXPECT_EQ(match[1].str(), request);
  std::string received;
  // An answer may arrive in several reads, each with a Recv line of its own, so the pieces are
  // joined before the check. The first ": " ends the prefix, as the colons within a time have no
  // blank after them.
  for (const std::string& line : lines) {
    if (line.starts_with("Recv ")) received += line.substr(line.find(": ") + 2);
  }
  EXPECT_TRUE(received.starts_with("HTTP/1.1 200 OK<EOL>")) << received;
  EXPECT_TRUE(received.ends_with("<EOL><EOL>{\"corners\":[]}<LF>")) << received;
}

}  // namespace
