/*
 * Sets the application's style and fonts, and supplies the control font and label sizing that go
 * with them.
 */
#include "app/window_look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QStyleFactory>

#include "platform/program_places.h"

namespace app {

void ApplyWindowLook() {
  // Without the Fusion style, create() gives null and the default style stays.
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
    QApplication::setStyle(style);
  for (const std::string& file : platform::ExtraFontFiles()) {
    QFontDatabase::addApplicationFont(QString::fromStdString(file));
  }
}

QFont TahomaFont(int pixelHeight, bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                    QStringLiteral("Noto Sans CJK JP")});
  // A size in pixels, unlike one in points, does not vary with the screen's reported DPI.
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  return font;
}

void SetCaption(QLabel* label, const QString& caption) {
  const QPoint place = label->pos();
  label->setText(caption);
  label->adjustSize();
  label->move(place);
}

}  // namespace app
