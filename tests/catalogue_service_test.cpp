/*
 * Checks how a catalogue host is read and turned into request addresses, and how the service
 * program refuses unusable start-up arguments. The first tests call the settings and documents
 * functions directly with tables of inputs. The last one runs the service binary as a child
 * process and judges it by its exit code and its stderr text. A service that is already running is
 * needed there to hold a port which the second process then asks for.
 */
#include <gtest/gtest.h>

#include <QProcess>

#include "documents/catalogue_address.h"
#include "settings/local_settings.h"
#include "support/catalogue_service_process.h"

namespace {

TEST(CatalogueHostTest, ReadsTheFirstLineOrFallsBackToTheDemoService) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::string host;
  };
  // The last case is ten bytes long: the two-byte mark and four characters of two bytes each. The
  // length is given because the text holds zero bytes, at which a plain literal would end.
  const Case cases[] = {
      {"no_file", std::nullopt, "localhost:8443"},
      {"host_and_port", "catalogue.example:9443\r\nignored\r\n", "catalogue.example:9443"},
      {"empty_first_line", "\nother.example\n", "localhost:8443"},
      {"empty_file", "", "localhost:8443"},
      {"utf16_with_mark",
       std::string("\xFF\xFE"
                   "h\0o\0s\0t\0",
                   10),
       "host"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    // With no file given nothing is written, which keeps a missing file apart from an empty one.
    if (c.file) folder.Write("cataloguehost.txt", *c.file);
    EXPECT_EQ(settings::ReadCatalogueHost(folder.Path()), c.host) << c.name;
  }
}

TEST(CatalogueAddressTest, PercentEncodesTheIdsOnly) {
  EXPECT_EQ(documents::SeriesAddress("h:1", "AB12", "01"),
            "https://h:1/radio-api/app/v1/web/ondemand/series?site_id=AB12&corner_site_id=01");
  // The é is two bytes in UTF-8 and so becomes two escapes, while letters and the marks - _ . ~
  // pass unchanged.
  EXPECT_EQ(documents::PercentEncode("a-b_c.d~e f&g=h#i/é"), "a-b_c.d~e%20f%26g%3Dh%23i%2F%C3%A9");
}

TEST(CatalogueAddressTest, TakesOnlyAHostWithAnOptionalPort) {
  struct Case {
    std::string host;
    bool valid;
  };
  // The two hosts built with a length keep their zero bytes. Without it the first would be cut to
  // plain localhost, which is valid.
  const Case cases[] = {
      {"localhost", true},
      {"localhost:8443", true},
      {"radio.example-1.jp:65535", true},
      {"127.0.0.1:9543", true},
      {"[::1]:8443", true},
      {"[2001:db8::7]", true},
      {"[::ffff:127.0.0.1]:1", true},
      {"", false},
      {"localhost:", false},
      {"localhost:0", false},
      {"localhost:65536", false},
      {"localhost:123456", false},
      {"localhost:+1", false},
      {"localhost:9543/x?q#", false},
      {"localhost:9543/", false},
      {"localhost?q", false},
      {"localhost#f", false},
      {"user@localhost", false},
      {"localhost:1:2", false},
      {std::string("localhost\0.example", 19), false},
      {std::string("localhost:95\0", 13), false},
      {"local host", false},
      {" localhost", false},
      {"-bad.example", false},
      {"a..b", false},
      {"256.1.1.1", false},
      {"1.2.3", false},
      {"[::1", false},
      {"[::1]x", false},
      {"[zz::1]", false},
      {"[]", false},
      {"ホスト.example", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(documents::IsCatalogueHost(c.host), c.valid) << c.host;
    EXPECT_EQ(documents::IsCatalogueAddress(documents::NewArrivalsAddress(c.host)), c.valid)
        << c.host;
    // The ids hold separators of their own. Once encoded they must not sway the verdict, which has
    // to agree with that on the host alone.
    EXPECT_EQ(documents::IsCatalogueAddress(documents::SeriesAddress(c.host, "a/b?c", "#&=")),
              c.valid)
        << c.host;
  }
  EXPECT_FALSE(documents::IsCatalogueAddress("https://localhost:1/x"));
  EXPECT_FALSE(documents::IsCatalogueAddress(
      "https://h/radio-api/app/v1/web/ondemand/series?site_id=a&corner_site_id=b#x"));
  EXPECT_FALSE(
      documents::IsCatalogueAddress("http://h/radio-api/app/v1/web/ondemand/corners/new_arrivals"));
}

// Runs ondolin-catalogue with arguments; its exit code and what it wrote to stderr.
std::pair<int, std::string> RunService(const QStringList& arguments) {
  QProcess service;
  service.start(QStringLiteral(ONDOLIN_SERVICE_BINARY), arguments);
  // A -1 would satisfy the caller's check for a non-zero code, but "still running" holds none of
  // the expected messages, so a service that did start still fails the test.
  if (!service.waitForFinished(10000)) {
    service.kill();
    service.waitForFinished();
    return {-1, "still running"};
  }
  return {service.exitCode(), service.readAllStandardError().toStdString()};
}

TEST(CatalogueServiceTest, RefusesToStartWithAClearError) {
  CatalogueServiceProcess running;
  TempFolder data;
  const QString dataDir = QString::fromStdString(data.Path().string());
  struct Case {
    const char* name;
    QStringList arguments;
    std::string message;
  };
  // The missing_certificate case passes an existing folder as data folder, so that the start gets
  // as far as looking for server.pem.
  const Case cases[] = {
      {"missing_data_folder",
       {QStringLiteral("--data"), QStringLiteral("/nonexistent/ondolin")},
       "data folder \"/nonexistent/ondolin\" does not exist"},
      {"missing_certificate",
       {QStringLiteral("--data"), dataDir, QStringLiteral("--certs"), dataDir,
        QStringLiteral("--port"), QStringLiteral("0")},
       "server.pem\" is missing"},
      {"port_in_use",
       {QStringLiteral("--data"), dataDir, QStringLiteral("--port"),
        QString::number(running.Port())},
       "cannot listen on port " + std::to_string(running.Port())},
      {"unknown_option", {QStringLiteral("--verbose"), QStringLiteral("1")}, "usage:"},
  };
  for (const Case& c : cases) {
    const auto [exitCode, error] = RunService(c.arguments);
    EXPECT_NE(exitCode, 0) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
  }
}

}  // namespace
