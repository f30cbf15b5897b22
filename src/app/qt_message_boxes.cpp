/*
 * Builds a box titled with the application's display name and runs it; exec() returns once the
 * user has closed it.
 */
#include "app/qt_message_boxes.h"

#include <QApplication>

#include "app/qt_text.h"

namespace app {

std::unique_ptr<QMessageBox> NewMessageBox(QMessageBox::Icon icon, const std::string& text) {
  auto box = std::make_unique<QMessageBox>(icon, QApplication::applicationDisplayName(), QString(),
                                           QMessageBox::Ok);
  // Set before the text, so that Qt's automatic detection never gets to treat it as rich text.
  box->setTextFormat(Qt::PlainText);
  box->setText(FromUtf8(text));
  return box;
}

void QtMessageBoxes::ShowMessage(const std::string& text) {
  NewMessageBox(QMessageBox::NoIcon, text)->exec();
}
void QtMessageBoxes::ShowError(const std::string& text) {
  NewMessageBox(QMessageBox::Critical, text)->exec();
}

}  // namespace app
