#include "net/transfer_rules.h"

#include <cstdlib>
#include <span>

#include "platform/system_proxy.h"

namespace net {

namespace {

// Whether the environment names a proxy for the scheme's addresses, as libcurl reads
// it: for http the lower-case name only.
bool EnvironmentNamesProxy(std::string_view scheme) {
  static constexpr const char* kHttp[] = {"http_proxy", "all_proxy", "ALL_PROXY"};
  static constexpr const char* kHttps[] = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
  const std::span<const char* const> names =
      scheme == "http" ? std::span<const char* const>(kHttp) : kHttps;
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

void InitialiseCurl() {
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  static_cast<void>(initialised);
}

void ApplyTransferRules(CURL* curl, std::string_view scheme,
                        const std::optional<std::string>& caFile,
                        std::chrono::milliseconds connectTimeout,
                        std::chrono::milliseconds stallTimeout) {
  // CURL_SSLVERSION_MAX_TLSv1_2 written out: curl keeps the maximum in the upper 16 bits.
  const long tlsOnly12 = long{CURL_SSLVERSION_TLSv1_2} | (long{CURL_SSLVERSION_TLSv1_2} << 16);
  curl_easy_setopt(curl, CURLOPT_SSLVERSION, tlsOnly12);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // Windows' TLS asks whether a certificate was revoked, and refuses the server when
  // its authority publishes no answer, as a private one may not: the check is kept
  // wherever the answer exists. Other TLS libraries do not look at this option.
  curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, long{CURLSSLOPT_REVOKE_BEST_EFFORT});
  // libcurl reads its own built-in bundle, not OpenSSL's variables: pass them on.
  const char* certFile = std::getenv("SSL_CERT_FILE");
  const char* certDir = std::getenv("SSL_CERT_DIR");
  if (caFile) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile->c_str());
  } else if (certFile != nullptr && *certFile != '\0') {
    curl_easy_setopt(curl, CURLOPT_CAINFO, certFile);
  }
  if (!caFile && certDir != nullptr && *certDir != '\0')
    curl_easy_setopt(curl, CURLOPT_CAPATH, certDir);
  // libcurl reads the proxy from the environment only; where that names none, the
  // system's own settings may (Windows keeps it there).
  if (!EnvironmentNamesProxy(scheme)) {
    if (const std::optional<std::string> proxy = platform::SystemHttpsProxy())
      curl_easy_setopt(curl, CURLOPT_PROXY, ("http://" + *proxy).c_str());
  }
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout.count()));
  // Less than a byte a second for the stall time: nothing is arriving.
  const auto stallSeconds = std::chrono::ceil<std::chrono::seconds>(stallTimeout);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(stallSeconds.count()));
}

// The first two are the names users of the program already know for those failures.
std::string ClassNameOf(CURL* curl, CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
      return "EIdSocketError";
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_NOT_BUILT_IN:
      return "EIdOSSLCouldNotLoadSSLLibrary";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return "ECertificateNotVerified";
    case CURLE_SSL_CONNECT_ERROR:
      return "ETlsHandshakeFailed";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "EHostNotFound";
    case CURLE_URL_MALFORMAT:
      return "EBadAddress";
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
      return "EConnectionClosedEarly";
    case CURLE_SEND_ERROR:
      return "ESendFailed";
    case CURLE_OPERATION_TIMEDOUT: {
      // Microseconds until the connection stood (over https, its TLS handshake
      // ended); 0: it never did.
      const char* scheme = nullptr;
      curl_easy_getinfo(curl, CURLINFO_SCHEME, &scheme);
      const std::string_view name = scheme != nullptr ? scheme : "";
      const bool plain = name == "http" || name == "HTTP";  // libcurl 7.88 writes capitals
      curl_off_t stood = 0;
      curl_easy_getinfo(curl, plain ? CURLINFO_CONNECT_TIME_T : CURLINFO_APPCONNECT_TIME_T, &stood);
      return stood > 0 ? "EReadTimeout" : "EConnectTimeout";
    }
    case CURLE_OUT_OF_MEMORY:
      return "EOutOfMemory";
    case CURLE_FILESIZE_EXCEEDED:
      return "EBodyTooLarge";
    case CURLE_ABORTED_BY_CALLBACK:
      return "EAbandoned";
    default:
      return "EHttpTransferFailed";
  }
}

bool HasUnsafeBytes(std::string_view url) {
  return url.find_first_of(std::string_view("\0\r\n #", 5)) != std::string_view::npos;
}

}  // namespace net
