// Message boxes as the user sees them: modal Qt boxes.
#pragma once

#include <QMessageBox>
#include <memory>

#include "messages/message_boxes.h"

namespace app {

class QtMessageBoxes : public messages::MessageBoxes {
 public:
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
};

// The box that QtMessageBoxes opens, not yet shown. The text is always shown as it
// stands, never as rich text, since it may quote catalogue data.
std::unique_ptr<QMessageBox> NewMessageBox(QMessageBox::Icon icon, const std::string& text);

}  // namespace app
