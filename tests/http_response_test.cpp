// Reading responses as the network delivers them: each case is read whole and
// again one byte at a time, and both readings must end the same way.
#include "net/http_response.h"

#include <gtest/gtest.h>

#include <variant>

#include "net/http_error.h"
#include "support/case_name.h"

namespace {

using catalogue::HttpError;
using catalogue::HttpResponseReader;

// The body cap given to the reader, in bytes. The cases sit on both sides of it: a declared length
// of 16 is delivered, 17 is refused.
constexpr size_t kCap = 16;

// A response read to its end. The defaulted equality compares unused too, so a case that leaves it
// out also demands that the reader consumed all the bytes it was given.
struct Delivered {
  int status;
  std::string body;
  bool keepsConnection;
  size_t unused = 0;  // bytes after the response, not read as part of it
  bool operator==(const Delivered&) const = default;
};
// How a reading failed: the class name of the HttpError thrown, or the word "incomplete" that Read
// puts there itself.
struct Failed {
  std::string className;
  bool operator==(const Failed&) const = default;
};
using Outcome = std::variant<Delivered, Failed>;

// GoogleTest finds these overloads by argument type and uses them when outcomes differ.
// keepsConnection prints as 1 or 0.
void PrintTo(const Delivered& delivered, std::ostream* out) {
  *out << delivered.status << " \"" << delivered.body << "\" keeps "
       << delivered.keepsConnection << " unused " << delivered.unused;
}
void PrintTo(const Failed& failed, std::ostream* out) { *out << failed.className; }

struct ResponseCase {
  const char* name;
  std::string bytes;
  // When false the reader is never told of a close, so the bytes alone must complete the response
  // or make it throw.
  bool closedAfter;  // the connection ends after the bytes
  Outcome outcome;
};

// Shows the case by name instead of a dump of the struct's raw bytes.
void PrintTo(const ResponseCase& c, std::ostream* out) { *out << c.name; }

// Feeds the bytes in pieces of at most step bytes, then the close if there is one.
Outcome Read(const ResponseCase& c, size_t step) {
  // Each reading gets its own reader, so nothing carries over from the whole reading to the one
  // byte by byte.
  HttpResponseReader reader(kCap);
  // Sums what Feed says it consumed. In bytes_beyond_the_length the text has 45 bytes and the
  // response ends after 40, so 5 are left unused, whether they came in one piece or in forty
  // single bytes.
  size_t used = 0;
  try {
    // The position moves by step, not by what Feed returned, so bytes are never offered twice;
    // those a completing Feed leaves in its piece show up only as unused. substr shortens the last
    // piece to what remains. With empty bytes Feed is not called at all.
    for (size_t at = 0; at < c.bytes.size() && !reader.Complete(); at += step)
      used += reader.Feed(std::string_view(c.bytes).substr(at, step));
    // A body without length or chunks completes only here, when the close is reported. This stays
    // inside the try because a close in mid-response is expected to throw.
    if (c.closedAfter && !reader.Complete()) reader.Closed();
  } catch (const HttpError& error) {
    // Only the class name is kept: neither the partial body nor the place of the failure is
    // compared.
    return Failed{error.ClassName()};
  }
  // The reader neither finished nor threw. No case expects this word, so a reader left waiting for
  // more bytes fails the test.
  if (!reader.Complete()) return Failed{"incomplete"};
  // Braces evaluate from left to right: the status is read before the body is taken, and
  // KeepsConnection must still answer afterwards.
  return Delivered{reader.Status(), reader.TakeBody(), reader.KeepsConnection(),
                   c.bytes.size() - used};
}

class HttpResponseTest : public testing::TestWithParam<ResponseCase> {};

TEST_P(HttpResponseTest, WholeAndByteByByte) {
  const ResponseCase& c = GetParam();
  // A step longer than the text puts all of it into a single Feed.
  EXPECT_EQ(Read(c, c.bytes.size() + 1), c.outcome);
  // Splits line ends, field names and chunk sizes between calls, so the reader must keep its place
  // from one Feed to the next.
  EXPECT_EQ(Read(c, 1), c.outcome);
}

// Only the status line, so that each case adds its own fields and blank line. It must stay above
// kChunked, which is built from it at start-up in the order written.
const std::string kOk = "HTTP/1.1 200 OK\r\n";
// Ends with the blank line, so whatever a case appends begins at a chunk size.
const std::string kChunked = kOk + "Transfer-Encoding: chunked\r\n\r\n";

// Responses that must complete. The 304 ends at its blank line although it declares 9 bytes, and
// the close named by the interim 100 does not count against the final response, which still keeps
// its connection.
INSTANTIATE_TEST_SUITE_P(
    Framing, HttpResponseTest,
    testing::Values(
        ResponseCase{"length", kOk + "Content-Length: 5\r\n\r\nhello", false,
                     Delivered{200, "hello", true}},
        // What follows the body is left for the caller, who must not read it as a response.
        ResponseCase{"bytes_beyond_the_length", kOk + "Content-Length: 2\r\n\r\nhiEXTRA", false,
                     Delivered{200, "hi", true, 5}},
        ResponseCase{"empty_length", kOk + "Content-Length: 0\r\n\r\n", false,
                     Delivered{200, "", true}},
        ResponseCase{"agreeing_lengths", kOk + "Content-Length: 2, 2\r\n\r\nhi", false,
                     Delivered{200, "hi", true}},
        ResponseCase{"chunked_with_extension_and_trailer",
                     kChunked + "5;name=value\r\nhello\r\n6\r\n world\r\n0\r\nTrailer: t\r\n\r\n",
                     false, Delivered{200, "hello world", true}},
        ResponseCase{"bare_line_feeds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nhi", false,
                     Delivered{200, "hi", true}},
        ResponseCase{"until_the_end", kOk + "\r\nto the end", true,
                     Delivered{200, "to the end", false}},
        ResponseCase{"connection_close", kOk + "Connection: keep-alive, Close\r\nContent-Length: 1\r\n\r\nx",
                     false, Delivered{200, "x", false}},
        ResponseCase{"http_1_0", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx", false,
                     Delivered{200, "x", false}},
        ResponseCase{"http_1_0_kept_alive",
                     "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 1\r\n\r\nx",
                     false, Delivered{200, "x", true}},
        ResponseCase{"interim_response_passed_over",
                     "HTTP/1.1 100 Continue\r\nConnection: close\r\n\r\n" + kOk +
                         "Content-Length: 1\r\n\r\nx",
                     false, Delivered{200, "x", true}},
        ResponseCase{"no_content", "HTTP/1.1 204 No Content\r\n\r\n", false,
                     Delivered{204, "", true}},
        ResponseCase{"not_modified", "HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n",
                     false, Delivered{304, "", true}},
        ResponseCase{"redirect_body", "HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 5\r\n\r\nmoved",
                     false, Delivered{302, "moved", true}},
        ResponseCase{"status_without_reason", "HTTP/1.1 404\r\nContent-Length: 1\r\n\r\nx", false,
                     Delivered{404, "x", true}},
        ResponseCase{"folded_field", kOk + "Content-Length:\r\n 3\r\n\r\nabc", false,
                     Delivered{200, "abc", true}},
        // The chunked coding frames the body whatever length is declared beside it.
        ResponseCase{"chunked_over_length", kOk + "Content-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
                     false, Delivered{200, "abc", true}},
        ResponseCase{"other_coding_runs_to_the_end", kOk + "Transfer-Encoding: gzip\r\n\r\nzz", true,
                     Delivered{200, "zz", false}},
        ResponseCase{"body_at_the_cap", kOk + "Content-Length: 16\r\n\r\n" + std::string(16, 'x'),
                     false, Delivered{200, std::string(16, 'x'), true}}),
    CaseName());

// Responses that must throw, with the class telling the kind: a malformed head, a body over the
// cap, or broken chunks and an early close. Chunk sizes are hexadecimal: in chunks_over_the_cap
// "10" means 16 bytes and just reaches the cap, so the next size line, 1, must be refused before
// its byte arrives. In chunk_longer_than_said the "c" stands where the line end after two bytes
// belongs.
INSTANTIATE_TEST_SUITE_P(
    Faults, HttpResponseTest,
    testing::Values(
        ResponseCase{"not_http", "SSH-2.0-OpenSSH_9.2\r\n", false, Failed{"EHttpTransferFailed"}},
        ResponseCase{"http_2_status", "HTTP/2 200\r\n\r\n", false, Failed{"EHttpTransferFailed"}},
        ResponseCase{"two_digit_status", "HTTP/1.1 20 OK\r\n\r\n", false,
                     Failed{"EHttpTransferFailed"}},
        ResponseCase{"field_without_colon", kOk + "Content-Length 5\r\n\r\nhello", false,
                     Failed{"EHttpTransferFailed"}},
        ResponseCase{"blank_in_field_name", kOk + "Content Length: 5\r\n\r\nhello", false,
                     Failed{"EHttpTransferFailed"}},
        ResponseCase{"fold_before_any_field", kOk + " x\r\n\r\n", false,
                     Failed{"EHttpTransferFailed"}},
        ResponseCase{"disagreeing_lengths", kOk + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nhi",
                     false, Failed{"EHttpTransferFailed"}},
        ResponseCase{"negative_length", kOk + "Content-Length: -1\r\n\r\n", false,
                     Failed{"EHttpTransferFailed"}},
        ResponseCase{"protocol_switch", "HTTP/1.1 101 Switching Protocols\r\n\r\n", false,
                     Failed{"EHttpTransferFailed"}},
        // Refused before a byte of the body, and without holding the endless line.
        ResponseCase{"endless_field", kOk + "X: " + std::string(300 << 10, 'x'), false,
                     Failed{"EHttpTransferFailed"}},
        ResponseCase{"length_over_the_cap", kOk + "Content-Length: 17\r\n\r\n", false,
                     Failed{"EBodyTooLarge"}},
        ResponseCase{"length_beyond_any_number", kOk + "Content-Length: 99999999999999999999999\r\n\r\n",
                     false, Failed{"EBodyTooLarge"}},
        ResponseCase{"chunks_over_the_cap", kChunked + "10\r\n" + std::string(16, 'x') + "\r\n1\r\n",
                     false, Failed{"EBodyTooLarge"}},
        ResponseCase{"chunk_beyond_any_number", kChunked + "fffffffffffffffffffff\r\n", false,
                     Failed{"EBodyTooLarge"}},
        ResponseCase{"to_the_end_over_the_cap", kOk + "\r\n" + std::string(17, 'x'), true,
                     Failed{"EBodyTooLarge"}},
        ResponseCase{"bad_chunk_size", kChunked + "zz\r\nabc\r\n0\r\n\r\n", false,
                     Failed{"EConnectionClosedEarly"}},
        ResponseCase{"chunk_longer_than_said", kChunked + "2\r\nabc\r\n0\r\n\r\n", false,
                     Failed{"EConnectionClosedEarly"}},
        ResponseCase{"closed_before_anything", "", true, Failed{"EConnectionClosedEarly"}},
        ResponseCase{"closed_in_the_fields", kOk + "Content-Len", true,
                     Failed{"EConnectionClosedEarly"}},
        ResponseCase{"short_body", kOk + "Content-Length: 10\r\n\r\n01234", true,
                     Failed{"EConnectionClosedEarly"}},
        ResponseCase{"closed_before_the_last_chunk", kChunked + "3\r\nabc\r\n", true,
                     Failed{"EConnectionClosedEarly"}}),
    CaseName());

}  // namespace
