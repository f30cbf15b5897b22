// The proxy that the system's own settings name for HTTPS.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The proxy for HTTPS as the settings write it ("host:port"); none when they name
// none. On Linux always none: libcurl reads the proxies of the environment itself.
// On Windows the current user's Internet Options (WinHTTP's view of them): of a list
// per scheme ("http=a:1;https=b:2") the https entry, else the one server for all.
std::optional<std::string> SystemHttpsProxy();

}  // namespace platform
