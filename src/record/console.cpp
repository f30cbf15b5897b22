#include "record/console.h"

namespace record {

void PrintedMessages::ShowMessage(const std::string& text) {
  stream_ << "ondolin-record: " << text << std::endl;
}

void PrintedMessages::ShowError(const std::string& text) {
  stream_ << "ondolin-record: " << WithFinalPeriod(text) << std::endl;
}

}  // namespace record
