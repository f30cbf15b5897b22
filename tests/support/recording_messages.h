#pragma once

#include <string>
#include <vector>

#include "messages/message_boxes.h"

// Keeps every message the program shows, in order, instead of opening boxes.
class RecordingMessages : public messages::MessageBoxes {
 public:
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;

  std::vector<std::string> messages;  // plain boxes
  std::vector<std::string> errors;    // the general error display
};
