// ondolin-catalogue: the catalogue service that the program downloads from.
//   ondolin-catalogue [--address 127.0.0.1|::1] [--port N] [--data DIR] [--certs DIR]
//                     [--stream-port N] [--request-log FILE]
#include <charconv>
#include <cstring>
#include <iostream>
#include <string_view>

#include "service/catalogue_service.h"

namespace {

bool ReadPort(std::string_view text, int& port) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  return error == std::errc() && end == text.data() + text.size() && port >= 0 && port <= 65535;
}

int Usage() {
  std::cerr << "usage: ondolin-catalogue [--address 127.0.0.1|::1] [--port N] [--data DIR] "
               "[--certs DIR] [--stream-port N] [--request-log FILE]\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  service::ServiceOptions options;
  options.dataDir = ONDOLIN_DEFAULT_DATA_DIR;
  options.certDir = ONDOLIN_DEFAULT_CERT_DIR;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string_view value = argv[++i];
    if (option == "--address") {
      if (value != service::kIpv4Loopback && value != service::kIpv6Loopback) return Usage();
      options.address = value;
    } else if (option == "--port") {
      if (!ReadPort(value, options.port)) return Usage();
    } else if (option == "--stream-port") {
      if (!ReadPort(value, options.streamPort)) return Usage();
    } else if (option == "--data") {
      options.dataDir = value;
    } else if (option == "--certs") {
      options.certDir = value;
    } else if (option == "--request-log") {
      options.requestLog = value;
    } else {
      return Usage();
    }
  }
  return service::RunCatalogueService(options, std::cout, std::cerr);
}
