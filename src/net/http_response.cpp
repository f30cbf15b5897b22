/*
 * Parses a response with a state machine that takes its bytes cut at arbitrary places. Feed passes
 * what has arrived to FeedLine or FeedBody as state_ tells; a line cut short waits in line_, and a
 * whole one goes through TakeLine to the code for that state. The blank line after the fields
 * leads to HeadersEnded, which picks the framing from fields_; from then on length_ counts down
 * what the body or the current chunk still lacks. The caller feeds until Complete and reports the
 * end of the connection with Closed.
 */
#include "net/http_response.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <utility>

#include "net/http_error.h"
#include "text/split.h"

namespace catalogue {

namespace {

// The status lines, header fields and trailers of one response together.
constexpr size_t kMaxHeaderBytes = size_t{256} << 10;
// A chunk size with its extensions.
constexpr size_t kMaxChunkSizeLine = 1024;
// Stands for a number beyond the type's range, so that it fails as a size and not as bad syntax: a
// Content-Length of thirty nines ends in TooLarge, not in NotHttp.
constexpr auto kTooLarge = std::numeric_limits<unsigned long long>::max();

[[noreturn]] void NotHttp(const std::string& detail) {
  throw HttpError("EHttpTransferFailed", "not an HTTP response: " + detail);
}

[[noreturn]] void BadChunk() {
  throw HttpError("EConnectionClosedEarly", "the chunked body is broken");
}

[[noreturn]] void TooLarge() {
  throw HttpError("EBodyTooLarge", "the body is larger than the download allows");
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Folds A to Z alone, whatever the locale; texts of different length are unequal.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// RFC 9110's token characters, the ones a field name is made of.
bool IsTokenChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A run of digits in base 10 or 16; kTooLarge when it is too large for any body.
std::optional<unsigned long long> ParseNumber(std::string_view digits, int base) {
  unsigned long long value = 0;
  const char* const end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value, base);
  // For an unsigned value from_chars takes neither a sign nor a 0x prefix, so "+5" and "0x1A" are
  // refused, as is an empty text. On overflow it still passes over the remaining digits, so stop
  // equals end and the range error stays distinct from bad syntax.
  if (stop != end || error == std::errc::invalid_argument) return std::nullopt;
  return error == std::errc::result_out_of_range ? kTooLarge : value;
}

}  // namespace

HttpResponseReader::HttpResponseReader(size_t maxBodyBytes) : maxBodyBytes_(maxBodyBytes) {}

size_t HttpResponseReader::Feed(std::string_view data) {
  if (!data.empty()) receivedAnything_ = true;
  size_t used = 0;
  // One piece may hold several lines and body bytes, so a turn consumes what one state can take.
  // Bytes after the end stay unconsumed, and the count returned tells the caller where they begin.
  while (used < data.size() && state_ != State::kComplete) {
    const std::string_view rest = data.substr(used);
    switch (state_) {
      case State::kBodyOfLength:
      case State::kChunkData:
      case State::kBodyToClose:
        used += FeedBody(rest);
        break;
      default:
        used += FeedLine(rest);
        break;
    }
  }
  return used;
}

void HttpResponseReader::Closed() {
  if (state_ == State::kBodyToClose) state_ = State::kComplete;
  if (state_ != State::kComplete)
    throw HttpError("EConnectionClosedEarly", "the connection closed before the response ended");
}

bool HttpResponseReader::KeepsConnection() const {
  // HTTP/1.1 keeps the connection unless told to close, HTTP/1.0 closes it unless told keep-alive.
  // With both options, close wins.
  return Complete() && !readToClose_ && !fields_.close && (!fields_.http10 || fields_.keepAlive);
}

size_t HttpResponseReader::FeedLine(std::string_view data) {
  const size_t end = data.find('\n');
  const std::string_view piece = data.substr(0, end);
  const size_t length = line_.size() + piece.size();
  switch (state_) {
    case State::kChunkSize:
      // Measured before it is stored, so a size line without an end cannot keep growing line_.
      if (length > kMaxChunkSizeLine) BadChunk();
      break;
    case State::kChunkEnd:
      if (length > 1) BadChunk();  // only the CR of the CR LF after the data
      break;
    default:
      if (length > kMaxHeaderBytes - headerBytes_) NotHttp("the header section is too large");
      break;
  }
  line_.append(piece);
  if (end == std::string_view::npos) return data.size();
  // A bare LF ends a line as CR LF does. The CR may have come with an earlier piece, so it is
  // looked for in line_.
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  headerBytes_ += state_ == State::kChunkSize || state_ == State::kChunkEnd ? 0 : length + 1;
  const std::string line = std::exchange(line_, {});
  TakeLine(line);
  return end + 1;
}

void HttpResponseReader::TakeLine(std::string_view line) {
  switch (state_) {
    case State::kStatusLine:
      TakeStatusLine(line);
      break;
    case State::kHeaders:
      TakeHeaderLine(line);
      break;
    case State::kChunkSize:
      TakeChunkSize(line);
      break;
    case State::kChunkEnd:
      // The length test in FeedLine lets one character through, so a stray "x" before the LF is
      // caught here.
      if (!line.empty()) BadChunk();
      state_ = State::kChunkSize;
      break;
    case State::kTrailers:
      if (line.empty()) state_ = State::kComplete;
      break;
    default:
      break;
  }
}

// "HTTP/1.x NNN reason", the reason optional.
void HttpResponseReader::TakeStatusLine(std::string_view line) {
  // The size test comes first and guards the fixed positions after it. In "HTTP/1.1 404 Not Found"
  // the status is at 9 to 11: 4 * 100 + 0 * 10 + 4 = 404.
  const bool wellFormed = line.size() >= 12 && line.starts_with("HTTP/1.") && IsDigit(line[7]) &&
                          line[8] == ' ' && IsDigit(line[9]) && IsDigit(line[10]) &&
                          IsDigit(line[11]) && (line.size() == 12 || line[12] == ' ');
  if (!wellFormed) NotHttp("a status line was expected");
  fields_.http10 = line[7] == '0';
  status_ = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
  state_ = State::kHeaders;
}

// A line that starts with a blank continues the field before it (obsolete line folding).
void HttpResponseReader::TakeHeaderLine(std::string_view line) {
  if (!line.empty() && IsBlank(line.front())) {
    if (field_.empty()) NotHttp("a folded line without a field");
    field_ += ' ';
    field_ += Trimmed(line);
    return;
  }
  // A field is taken once the next line shows that it is not continued; the last one is taken at
  // the empty line, before HeadersEnded reads fields_.
  if (!field_.empty()) TakeField(std::exchange(field_, {}));
  if (line.empty()) {
    HeadersEnded();
  } else {
    field_ = line;
  }
}

void HttpResponseReader::TakeField(std::string_view field) {
  const size_t colon = field.find(':');
  const std::string_view name = field.substr(0, colon);
  if (colon == std::string_view::npos || name.empty() || !std::ranges::all_of(name, IsTokenChar))
    NotHttp("a malformed header field");
  const std::string_view value = Trimmed(field.substr(colon + 1));
  if (EqualsIgnoringCase(name, "Content-Length")) {
    // A list of lengths is accepted only when they all agree.
    for (const std::string_view item : SplitAt(value, ',')) {
      const auto declared = ParseNumber(Trimmed(item), 10);
      // fields_.length outlasts one field, so repeated fields must agree too: "5, 5" gives 5,
      // while "5, 6" is refused.
      if (!declared || (fields_.length && *declared != *fields_.length))
        NotHttp("a malformed Content-Length");
      fields_.length = *declared;
    }
  } else if (EqualsIgnoringCase(name, "Transfer-Encoding")) {
    fields_.transferCoded = true;
    fields_.chunked = EqualsIgnoringCase(Trimmed(SplitAt(value, ',').back()), "chunked");
  } else if (EqualsIgnoringCase(name, "Connection")) {
    for (const std::string_view option : SplitAt(value, ',')) {
      fields_.close |= EqualsIgnoringCase(Trimmed(option), "close");
      fields_.keepAlive |= EqualsIgnoringCase(Trimmed(option), "keep-alive");
    }
  }
}

void HttpResponseReader::HeadersEnded() {
  if (status_ == 101) NotHttp("a switch to another protocol");
  if (status_ < 200) {
    // An interim response: the final one follows with fields of its own.
    fields_ = {};
    state_ = State::kStatusLine;
    return;
  }
  // These statuses have no body even when a Content-Length is given, so they are tested before the
  // framing fields; waiting for the declared bytes would stall. Transfer-Encoding in turn outranks
  // Content-Length.
  if (status_ == 204 || status_ == 304) {
    state_ = State::kComplete;
  } else if (fields_.transferCoded) {
    // A coding other than chunked last leaves only the connection's end to frame the body.
    state_ = fields_.chunked ? State::kChunkSize : State::kBodyToClose;
  } else if (fields_.length) {
    // Tested before the reserve, so a declared length cannot claim memory beyond the cap.
    if (*fields_.length > maxBodyBytes_) TooLarge();
    length_ = *fields_.length;
    body_.reserve(length_);
    state_ = length_ == 0 ? State::kComplete : State::kBodyOfLength;
  } else {
    state_ = State::kBodyToClose;
  }
  readToClose_ = state_ == State::kBodyToClose;
}

void HttpResponseReader::TakeChunkSize(std::string_view line) {
  const std::string_view size = Trimmed(line.substr(0, line.find(';')));
  const auto bytes = ParseNumber(size, 16);
  if (!bytes) BadChunk();
  // The cap holds for the sum of the chunks: with a cap of 100 and 90 bytes read, a chunk of 11 is
  // refused before its data arrives.
  if (*bytes > maxBodyBytes_ - body_.size()) TooLarge();
  length_ = *bytes;
  state_ = length_ == 0 ? State::kTrailers : State::kChunkData;
}

size_t HttpResponseReader::FeedBody(std::string_view data) {
  if (state_ == State::kBodyToClose) {
    AppendBody(data);
    return data.size();
  }
  // Takes no more than is due, since what follows is a chunk's line break or lies beyond the
  // response. With 10 left and 4 arriving, 6 remain due.
  const size_t taken = static_cast<size_t>(std::min<unsigned long long>(length_, data.size()));
  AppendBody(data.substr(0, taken));
  length_ -= taken;
  if (length_ == 0) state_ = state_ == State::kChunkData ? State::kChunkEnd : State::kComplete;
  return taken;
}

void HttpResponseReader::AppendBody(std::string_view data) {
  // A body that runs to the close declares no size, so the cap stops it here. body_ stays within
  // the cap, so the subtraction cannot wrap.
  if (data.size() > maxBodyBytes_ - body_.size()) TooLarge();
  body_.append(data);
}

}  // namespace catalogue
