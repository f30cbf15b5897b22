// A response read from arbitrary bytes, whole and in pieces whose size the first
// byte chooses: both readings must end the same way, within the body cap, and never
// take more bytes than they were given.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/http_error.h"
#include "net/http_response.h"

namespace {

constexpr size_t kCap = 4096;

void Finding(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// The reading's end: the failure's class name, or the status, the body, whether
// the connection is kept and how many bytes were left over.
std::string Read(std::string_view bytes, size_t step, bool closedAfter) {
  catalogue::HttpResponseReader reader(kCap);
  size_t used = 0;
  try {
    for (size_t at = 0; at < bytes.size() && !reader.Complete(); at += step) {
      const std::string_view piece = bytes.substr(at, step);
      const size_t taken = reader.Feed(piece);
      if (taken > piece.size()) Finding("The reader took more bytes than it was given");
      used += taken;
    }
    if (closedAfter && !reader.Complete()) reader.Closed();
  } catch (const catalogue::HttpError& error) {
    return "failed " + error.ClassName();
  }
  if (!reader.Complete()) return "incomplete";
  const std::string body = reader.TakeBody();
  if (body.size() > kCap) Finding("A body passed the cap");
  return std::to_string(reader.Status()) + " " + std::to_string(reader.KeepsConnection()) + " " +
         std::to_string(bytes.size() - used) + " " + body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t step = data[0] % 32 + 1;
  const bool closedAfter = data[0] & 0x80;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (Read(bytes, bytes.size() + 1, closedAfter) != Read(bytes, step, closedAfter))
    Finding("Reading in pieces ended otherwise than reading whole");
  return 0;
}
