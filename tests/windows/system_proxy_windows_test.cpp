// The HTTPS proxy of the current user's Internet Options, as the platform reads it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/system_proxy.h"
#include "windows/internet_options.h"

namespace {

// The cases in turn in one process: the settings are the machine's, one for all.
TEST(SystemProxyTest, TakesTheHttpsProxyOfTheInternetOptions) {
  InternetOptionsProxy options;
  const struct {
    const char* name;
    bool useProxy;
    std::string proxy;  // as the dialog writes it
    std::optional<std::string> https;
  } cases[] = {
      {"none", false, "", std::nullopt},
      // A proxy named but not used: the box left unticked.
      {"named_but_off", false, "proxy.example:8080", std::nullopt},
      {"one_server", true, "proxy.example:8080", "proxy.example:8080"},
      {"per_scheme", true, "http=a.example:81;https=b.example:82;ftp=c.example:21", "b.example:82"},
      {"per_scheme_parted_by_blanks", true, "http=a.example:81 HTTPS=b.example:82", "b.example:82"},
      {"per_scheme_without_https", true, "http=a.example:81;ftp=c.example:21", std::nullopt},
  };
  for (const auto& c : cases) {
    options.Set(c.useProxy, c.proxy);
    EXPECT_EQ(platform::SystemHttpsProxy(), c.https) << c.name;
  }
}

}  // namespace
