// Message boxes as the user sees them: modal Qt boxes.
#pragma once

#include "messages/message_boxes.h"

class QtMessageBoxes : public MessageBoxes {
 public:
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
};
