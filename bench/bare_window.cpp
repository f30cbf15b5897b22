// The start-up benchmark's baseline: a bare Qt window with the program's widgets,
// fonts and style that lists the given titles, and nothing else: no catalogue, no
// HTTP stack, no settings.
//   ondolin_bare_window TITLES_FILE KEYWORD
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <fstream>
#include <string>

#include "app/benchmark_report.h"
#include "app/window_look.h"

namespace {

// Make turns each kind into one widget class. HiddenLabel and HiddenButton build the same classes
// as Label and Button and differ only in the last visibility step, so a hidden control still costs
// its construction and layout.
enum class Kind {
  Label,
  HiddenLabel,
  Button,
  HiddenButton,
  List,
  Group,
  Radio,
  Check,
  Bar,
  Slider,
  Spinner
};

// One row of the table below. The position is in pixels from the window's top left corner, also
// for the radio buttons that lie inside the group's frame. The text is used only by labels,
// buttons, the group, radios and check boxes; for the other kinds Make ignores it.
struct Control {
  Kind kind;
  int left, top, width, height;
  const char* text;
  // 11 is also the height main gives the window's font, so it means "inherit": Make sets a font of
  // its own only for other heights. Change the two together.
  int fontHeight = 11;
};

// The program's controls at their places.
constexpr Control kControls[] = {
    {Kind::HiddenLabel, 864, 468, 31, 13, "Label2"},
    {Kind::Label, 872, 360, 3, 13, ""},
    {Kind::HiddenLabel, 552, 15, 31, 13, "Label1"},
    {Kind::HiddenLabel, 552, 38, 31, 13, "Label3"},
    {Kind::Label, 726, 441, 31, 13, "Label4"},
    {Kind::HiddenButton, 716, 45, 75, 25, "Get Prog"},
    {Kind::Button, 272, 33, 75, 25, "Search"},
    {Kind::List, 48, 351, 625, 148, "", 16},
    {Kind::Group, 719, 328, 153, 106, "Mode"},
    {Kind::Radio, 750, 381, 113, 17, "VLC"},
    {Kind::Radio, 751, 404, 113, 17, "ffplay"},
    {Kind::Button, 716, 512, 75, 25, "Stop"},
    {Kind::Bar, 48, 505, 625, 17, ""},
    {Kind::Spinner, 679, 343, 32, 32, ""},
    {Kind::Check, 384, 37, 97, 17, "AutoPlay"},
    {Kind::Check, 384, 6, 97, 17, "Autosearch"},
    {Kind::Button, 716, 465, 125, 30, "Pause", 16},
    {Kind::Slider, 722, 289, 153, 17, ""},
};

// Builds one control as a child of window, which owns and later deletes it, so callers may drop
// the result. The switch has no default: a new Kind needs its own case, or widget is still null
// when the geometry is set.
QWidget* Make(const Control& control, QWidget& window) {
  const QString text = QString::fromLatin1(control.text);
  QWidget* widget = nullptr;
  switch (control.kind) {
    case Kind::Label:
    case Kind::HiddenLabel:
      widget = new QLabel(text, &window);
      break;
    case Kind::Button:
    case Kind::HiddenButton:
      widget = new QPushButton(text, &window);
      break;
    case Kind::List:
      widget = new QListWidget(&window);
      break;
    case Kind::Group:
      widget = new QGroupBox(text, &window);
      break;
    case Kind::Radio:
      widget = new QRadioButton(text, &window);
      break;
    case Kind::Check:
      widget = new QCheckBox(text, &window);
      static_cast<QCheckBox*>(widget)->setChecked(true);
      break;
    case Kind::Bar:
      widget = new QProgressBar(&window);
      static_cast<QProgressBar*>(widget)->setTextVisible(false);
      break;
    case Kind::Slider:
      widget = new QSlider(Qt::Horizontal, &window);
      static_cast<QSlider*>(widget)->setRange(0, 100);
      static_cast<QSlider*>(widget)->setValue(100);
      break;
    // A plain QWidget paints nothing of its own here; it only holds the 32 by 32 place.
    case Kind::Spinner:
      widget = new QWidget(&window);
      break;
  }
  widget->setGeometry(control.left, control.top, control.width, control.height);
  if (control.fontHeight != 11) widget->setFont(app::TahomaFont(control.fontHeight));
  // The window is not shown yet, so true only lets the child appear together with it, while an
  // explicit false keeps the child hidden even after window.show().
  widget->setVisible(control.kind != Kind::HiddenLabel && control.kind != Kind::HiddenButton);
  return widget;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Checked after QApplication is made because its constructor removes the options Qt itself
  // knows, such as -platform, from argc. What must remain is the program's name, the titles file
  // and the keyword.
  if (argc != 3) return 1;
  app::ApplyWindowLook();
  app::ReportFirstPaintWhenAsked(application);

  // Declared after application and so destroyed before it, as widgets must be; its destructor
  // deletes all the children made below.
  QWidget window;
  window.setWindowTitle(QStringLiteral("Ondolin"));
  window.resize(919, 545);
  window.setFont(app::TahomaFont(11));
  for (const Control& control : kControls) Make(control, window);
  // Made after the table's controls, so it is stacked above the group box it overlaps. Its parent
  // is the window, as for the other two radio buttons, so checking one of the three unchecks the
  // others.
  auto* record = new QRadioButton(QStringLiteral("Record"), &window);
  record->setGeometry(750, 358, 113, 17);
  record->setFont(app::TahomaFont(16, true));
  QPalette recordColours = record->palette();
  recordColours.setColor(QPalette::WindowText, Qt::red);
  recordColours.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  record->setPalette(recordColours);
  // Without this the button would not paint the grey Window colour set above.
  record->setAutoFillBackground(true);

  auto* keyword = new QComboBox(&window);
  keyword->setGeometry(52, 30, 181, 27);
  keyword->setEditable(true);
  keyword->setFont(app::TahomaFont(16));
  // The first item added to an empty combo box becomes the current one, so the keyword shows in
  // the edit field at once.
  keyword->addItem(QString::fromUtf8(argv[2]));
  auto* series = new QListWidget(&window);
  series->setGeometry(48, 80, 625, 242);
  series->setFont(app::TahomaFont(16));
  std::ifstream titles(argv[1]);
  // A file that cannot be opened ends the loop at once: the list stays empty and the count below
  // reads 0.
  for (std::string title; std::getline(titles, title);)
    series->addItem(QString::fromStdString(title));
  // One sort after the filling, instead of keeping the order at every insertion.
  series->sortItems();
  auto* count = new QLabel(QString::number(series->count()), &window);
  count->setGeometry(696, 160, 40, 19);
  count->setFont(app::TahomaFont(16));

  window.show();
  return application.exec();
}
