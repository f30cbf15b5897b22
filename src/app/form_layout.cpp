// The controls of the main window with their places, texts and first states.
#include "app/Unit1.h"
#include "app/window_look.h"

namespace app {

namespace {

// Creates a control as a child of form, which owns and deletes it. The extra arguments go before
// the parent, matching Qt constructors such as QPushButton(text, parent). A null accessibleName
// leaves the name unset, so that Qt falls back on the control's own text.
template <class Control, class... Arguments>
Control* Place(TForm1& form, const char* name, const char* accessibleName, int left, int top,
               int width, int height, Arguments&&... arguments) {
  auto* control = new Control(std::forward<Arguments>(arguments)..., &form);
  control->setObjectName(QString::fromLatin1(name));
  if (accessibleName != nullptr) control->setAccessibleName(QString::fromUtf8(accessibleName));
  control->setGeometry(left, top, width, height);
  return control;
}

QLabel* PlaceLabel(TForm1& form, const char* name, const char* accessibleName, int left, int top,
                   int width, int height, const char* caption, bool visible = true) {
  auto* label = Place<QLabel>(form, name, accessibleName, left, top, width, height);
  SetCaption(label, QString::fromLatin1(caption));
  // A child hidden explicitly stays hidden when the window is shown, until something shows it by
  // name.
  label->setVisible(visible);
  return label;
}

}  // namespace

// Every control, at 96-DPI positions that Qt scales with the display, and the tab
// order.
void TForm1::CreateControls() {
  setWindowTitle(QStringLiteral("Ondolin"));
  resize(919, 545);
  // Controls that get no font of their own below inherit this one from the window.
  setFont(TahomaFont(11));
  const QFont large = TahomaFont(16);

  Label2 = PlaceLabel(*this, "Label2", nullptr, 864, 468, 31, 13, "Label2", false);
  // A label's text is its accessible name, so that it is heard; its role is the description.
  Label9 = PlaceLabel(*this, "Label9", nullptr, 872, 360, 3, 13, "");
  Label9->setAccessibleDescription(QStringLiteral("Recording status"));
  Label1 = PlaceLabel(*this, "Label1", nullptr, 552, 15, 31, 13, "Label1", false);
  Label3 = PlaceLabel(*this, "Label3", nullptr, 552, 38, 31, 13, "Label3", false);
  Label8 = PlaceLabel(*this, "Label8", nullptr, 696, 160, 5, 19, "");
  Label8->setAccessibleDescription(QStringLiteral("Number of series found"));
  Label8->setFont(large);
  Label4 = PlaceLabel(*this, "Label4", nullptr, 726, 441, 31, 13, "Label4");
  Label4->setAccessibleDescription(QStringLiteral("Remaining time"));

  Button1 = Place<QPushButton>(*this, "Button1", "Get episodes", 716, 45, 75, 25,
                               QStringLiteral("Get Prog"));
  Button1->setVisible(false);
  Filter = Place<QPushButton>(*this, "Filter", "Search", 272, 33, 75, 25, QStringLiteral("Search"));
  ListBox1 = Place<TListBox>(*this, "ListBox1", "Episode list", 48, 351, 625, 148);
  ListBox1->setFont(large);
  // The group box is only a frame: the radio buttons are children of the window, not of the box.
  // They are created after it, so they lie above it and receive the clicks.
  RadioGroup1 =
      Place<QGroupBox>(*this, "RadioGroup1", "Mode", 719, 328, 153, 106, QStringLiteral("Mode"));
  RadioButton1 = Place<QRadioButton>(*this, "RadioButton1", "Play with VLC", 750, 381, 113, 17,
                                     QStringLiteral("VLC"));
  // Radio buttons with the same parent exclude each other, so checking one of the three unchecks
  // the other two, and one mode is in force from the start.
  RadioButton1->setChecked(true);
  RadioButton2 = Place<QRadioButton>(*this, "RadioButton2", "Play with ffplay", 751, 404, 113, 17,
                                     QStringLiteral("ffplay"));
  Button2 = Place<QPushButton>(*this, "Button2", "Stop", 716, 512, 75, 25, QStringLiteral("Stop"));
  ListBox2 = Place<TListBox>(*this, "ListBox2", "Series list", 48, 80, 625, 242);
  ListBox2->setFont(large);
  ProgressBar1 = Place<TProgressBar>(*this, "ProgressBar1", "Broadcast progress", 48, 505, 625, 17);
  ProgressBar1->setTextVisible(false);
  RadioButton3 = Place<QRadioButton>(*this, "RadioButton3", "Record", 750, 358, 113, 17,
                                     QStringLiteral("Record"));
  RadioButton3->setFont(TahomaFont(16, true));
  // Changing a copy of the button's palette keeps its other colours as they were.
  QPalette recordColours = RadioButton3->palette();
  recordColours.setColor(QPalette::WindowText, Qt::red);
  recordColours.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  RadioButton3->setPalette(recordColours);
  // Without this the Window colour set above would not be painted behind the button.
  RadioButton3->setAutoFillBackground(true);
  ActivityIndicator1 = Place<TActivityIndicator>(*this, "ActivityIndicator1", "Recording activity",
                                                 679, 343, 32, 32);
  ComboBox1 = Place<QComboBox>(*this, "ComboBox1", "Keyword", 52, 30, 181, 27);
  // This comes before setEditText, which has no effect on a combo box without an edit field.
  ComboBox1->setEditable(true);
  // Pressing Enter on typed text leaves the list of entries as it is.
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  ComboBox1->setFont(large);
  ComboBox1->setEditText(QStringLiteral("ComboBox1"));
  AutoPlay = Place<QCheckBox>(*this, "AutoPlay", "Play the last episode of a single match", 384, 37,
                              97, 17, QStringLiteral("AutoPlay"));
  AutoPlay->setChecked(true);
  Autosearch = Place<QCheckBox>(*this, "Autosearch", "Search at start-up", 384, 6, 97, 17,
                                QStringLiteral("Autosearch"));
  Autosearch->setChecked(true);
  // With no accessible name, the button is announced by its text and follows any change of it.
  Pause = Place<QPushButton>(*this, "Pause", nullptr, 716, 465, 125, 30, QStringLiteral("Pause"));
  Pause->setAccessibleDescription(QStringLiteral("Pause or resume"));
  Pause->setFont(large);
  TrackBar1 = Place<QSlider>(*this, "TrackBar1", "Volume", 722, 289, 153, 17, Qt::Horizontal);
  // The range must come before the value: a new slider ends at 99, so setting 100 first would be
  // cut to 99.
  TrackBar1->setRange(0, 100);
  TrackBar1->setValue(100);
  TrackBar1->setTickPosition(QSlider::NoTicks);
  TrackBar1->setSingleStep(1);
  TrackBar1->setPageStep(2);

  // The timer is only prepared here, not started; once running it ticks every second.
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);

  // The list's type is spelled out because the two pointers have different classes, from which no
  // common element type is deduced.
  for (QWidget* unfocused : std::initializer_list<QWidget*>{RadioGroup1, ProgressBar1}) {
    unfocused->setFocusPolicy(Qt::NoFocus);
  }
  // Every control named here must exist by now. Button1 keeps its place although it is hidden; Tab
  // passes over it until it is shown.
  QWidget* const tabOrder[] = {Pause,        Button1,    Filter,   ListBox1,     RadioButton1,
                               RadioButton2, Button2,    ListBox2, RadioButton3, ComboBox1,
                               AutoPlay,     Autosearch, TrackBar1};
  // Each call puts the second control right after the first, so the pairs run from front to back:
  // Pause then Button1, Button1 then Filter, and so on. Starting at 1 gives each entry a
  // predecessor.
  for (size_t i = 1; i < std::size(tabOrder); ++i) {
    QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
  }
}

}  // namespace app
