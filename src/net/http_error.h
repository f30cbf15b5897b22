// How a download fails.
#pragma once

#include <stdexcept>
#include <string>

namespace net {

// A request that did not produce a response. className names the kind of failure
// and is all the user is shown; the detail is for the developer.
class HttpError : public std::runtime_error {
 public:
  HttpError(std::string className, const std::string& detail)
      : std::runtime_error(detail), className_(std::move(className)) {}
  const std::string& ClassName() const { return className_; }

 private:
  std::string className_;
};

}  // namespace net
