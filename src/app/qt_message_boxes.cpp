#include "app/qt_message_boxes.h"

#include <QApplication>
#include <QMessageBox>

#include "text/utf8.h"

namespace {

void Show(QMessageBox::Icon icon, const std::string& text) {
  QMessageBox box(icon, QApplication::applicationDisplayName(), FromUtf8(text), QMessageBox::Ok);
  box.exec();
}

}  // namespace

void QtMessageBoxes::ShowMessage(const std::string& text) { Show(QMessageBox::NoIcon, text); }
void QtMessageBoxes::ShowError(const std::string& text) { Show(QMessageBox::Critical, text); }
