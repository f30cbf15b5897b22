// The rules every transfer follows, the catalogue's and the streams': TLS 1.2 with
// the peer and its name verified, the authorities to trust, the proxy, how long a
// connection may take to open or stand still, and the class names of failures.
// For net's own sources: it speaks libcurl.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace net {

// Once for the process, and never undone: transfers live on several threads, and
// libcurl's global set-up and clean-up must not run beside one.
void InitialiseCurl();

// caFile: the certificate authorities to trust; none means the system's trust store,
// which SSL_CERT_FILE or SSL_CERT_DIR replace. scheme ("http" or "https") picks the
// proxy variables of the environment libcurl will read for the handle's addresses.
void ApplyTransferRules(CURL* curl, std::string_view scheme,
                        const std::optional<std::string>& caFile,
                        std::chrono::milliseconds connectTimeout,
                        std::chrono::milliseconds stallTimeout);

// The class name shown for a failed transfer.
std::string ClassNameOf(CURL* curl, CURLcode code);

// Bytes that would make libcurl read another address than the one written.
bool HasUnsafeBytes(std::string_view url);

}  // namespace net
