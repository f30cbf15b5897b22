// The current user's Internet Options proxy, written into the registry as the
// Options' dialog writes it, and put back as it was when the test ends: the tests
// also run on Windows machines with settings of their own.
#pragma once

#include <optional>
#include <string>
#include <vector>

// A value of HKEY_CURRENT_USER, put back as it was (or removed) when this goes.
class KeptValue {
 public:
  KeptValue(const wchar_t* key, const wchar_t* name);
  ~KeptValue();
  KeptValue(const KeptValue&) = delete;
  KeptValue& operator=(const KeptValue&) = delete;

 private:
  const wchar_t* key_;
  const wchar_t* name_;
  unsigned long type_ = 0;
  std::optional<std::vector<unsigned char>> kept_;
};

// Every value the proxy settings are kept in, put back when this goes.
class InternetOptionsProxy {
 public:
  InternetOptionsProxy();
  // Writes the proxy list as the dialog does ("host:port", or per scheme
  // "http=a:81;https=b:82"); useProxy is its tick box.
  void Set(bool useProxy, const std::string& proxy);

 private:
  KeptValue connection_;
  KeptValue enable_;
  KeptValue server_;
};
