// The proxy variables of the environment, set for one test and every one of them
// taken away after, so that the machine's own proxy settings play no part.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "support/environment.h"

class ProxyEnvironment {
 public:
  static constexpr const char* kNames[] = {"https_proxy", "HTTPS_PROXY", "http_proxy", "no_proxy",
                                           "NO_PROXY",    "all_proxy",   "ALL_PROXY"};
  explicit ProxyEnvironment(
      std::initializer_list<std::pair<const char*, std::string>> values = {}) {
    Clear();
    for (const auto& [name, value] : values) SetVariable(name, value);
  }
  ~ProxyEnvironment() { Clear(); }
  ProxyEnvironment(const ProxyEnvironment&) = delete;
  ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

 private:
  static void Clear() {
    for (const char* name : kNames) UnsetVariable(name);
  }
};
