// The real message boxes show catalogue text as it stands: text that looks like
// HTML is not drawn as rich text.
#include <gtest/gtest.h>

#include <QLabel>

#include "app/qt_message_boxes.h"

namespace {

TEST(MessageBoxTest, ShowsEveryTextAsPlainText) {
  const std::string texts[] = {
      "EIdSocketError",
      "<b>2024-01-01</b> is not a date-time",
      "<html><body><h1>no</h1><img src=\"http://x/\"></body></html>",
      "a & b < c",
  };
  for (const std::string& text : texts) {
    for (const auto icon : {QMessageBox::NoIcon, QMessageBox::Critical}) {
      const auto box = app::NewMessageBox(icon, text);
      EXPECT_EQ(box->textFormat(), Qt::PlainText) << text;
      EXPECT_EQ(box->text(), QString::fromStdString(text));
      const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->textFormat(), Qt::PlainText) << text;
      EXPECT_EQ(label->text(), QString::fromStdString(text));
    }
  }
}

}  // namespace
