// The broadcast length of an arbitrary identifier, its start as a date and as an
// instant, which come or fail together, and the date-time reader under it on the
// same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "documents/broadcast_duration.h"
#include "fuzz_checks.h"
#include "text/utf16.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view identifier(reinterpret_cast<const char*>(data), size);
  try {
    if (documents::ParseBroadcastSeconds(identifier) < 0) {
      std::fprintf(stderr, "A broadcast length is negative\n");
      std::abort();
    }
  } catch (const documents::DateTimeConversionError& error) {
    RequireUtf8(error.what(), "A date-time error");
  }
  if (documents::ParseBroadcastStart(identifier).has_value() !=
      documents::ParseBroadcastStartDate(identifier).has_value()) {
    std::fprintf(stderr, "The start reads as a date but not as an instant, or the other way\n");
    std::abort();
  }
  static_cast<void>(documents::ParseIsoDateTime(text::Utf16FromUtf8(identifier)));
  return 0;
}
