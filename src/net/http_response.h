// Reading one HTTP/1.x response as its bytes arrive: the status line, the header
// fields and the body, framed by Content-Length, by the chunked transfer coding or
// by the end of the connection. Interim (1xx) responses are passed over.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace catalogue {

class HttpResponseReader {
 public:
  // A body larger than maxBodyBytes throws EBodyTooLarge as soon as that is known.
  explicit HttpResponseReader(size_t maxBodyBytes);

  // Reads the next bytes of the connection and returns how many of them belong to
  // this response: all of them until it is complete. Throws HttpError.
  size_t Feed(std::string_view data);
  // The connection ended: completes a body that runs to the end, and throws
  // EConnectionClosedEarly for anything else that is not complete.
  void Closed();

  bool Complete() const { return state_ == State::kComplete; }
  bool ReceivedAnything() const { return receivedAnything_; }
  int Status() const { return status_; }
  // Whether the connection may carry the next request once this response is complete.
  bool KeepsConnection() const;
  std::string TakeBody() { return std::move(body_); }

 private:
  enum class State {
    kStatusLine,
    kHeaders,
    kBodyOfLength,
    kChunkSize,
    kChunkData,
    kChunkEnd,
    kTrailers,
    kBodyToClose,
    kComplete,
  };

  // Consumes the bytes of one line, without its line break, once it is whole.
  size_t FeedLine(std::string_view data);
  void TakeLine(std::string_view line);
  void TakeStatusLine(std::string_view line);
  void TakeHeaderLine(std::string_view line);
  void TakeField(std::string_view field);
  void TakeChunkSize(std::string_view line);
  void HeadersEnded();
  size_t FeedBody(std::string_view data);
  void AppendBody(std::string_view data);

  size_t maxBodyBytes_;
  State state_ = State::kStatusLine;
  std::string line_;
  size_t headerBytes_ = 0;
  bool receivedAnything_ = false;
  int status_ = 0;
  // What the status line and the header fields say of the connection and the body.
  struct Fields {
    bool http10 = false;
    bool close = false;
    bool keepAlive = false;
    bool transferCoded = false;
    bool chunked = false;
    std::optional<unsigned long long> length;
  } fields_;
  std::string field_;  // the field being read, which a folded line may continue
  bool readToClose_ = false;
  unsigned long long length_ = 0;  // what is left of the body or of the chunk
  std::string body_;
};

}  // namespace catalogue
