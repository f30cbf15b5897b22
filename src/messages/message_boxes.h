// How the program speaks to the user: plain message boxes and the general error
// display. The window shows real boxes; tests record the texts instead.
#pragma once

#include <string>

namespace messages {

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // A plain box with the text and an OK button; returns when the user closed it.
  virtual void ShowMessage(const std::string& text) = 0;
  // The general error display for an error that ended a handler or start-up.
  virtual void ShowError(const std::string& text) = 0;
};

// The text of the general error display: the error's message with "." appended
// when its last character has a code above that of ".".
std::string WithFinalPeriod(std::string message);

}  // namespace messages
