#include "app/form_layout.h"

#include "app/Unit1.h"
#include "app/window_look.h"

namespace app {

namespace {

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
  label->setVisible(visible);
  return label;
}

}  // namespace

void SetCaption(QLabel* label, const QString& caption) {
  const QPoint place = label->pos();
  label->setText(caption);
  label->adjustSize();
  label->move(place);
}

void BuildForm1(TForm1& form) {
  form.setWindowTitle(QStringLiteral("Ondolin"));
  form.resize(919, 545);
  form.setFont(TahomaFont(11));
  const QFont large = TahomaFont(16);

  form.Label2 = PlaceLabel(form, "Label2", nullptr, 864, 468, 31, 13, "Label2", false);
  // A label's text is its accessible name, so that it is heard; its role is the description.
  form.Label9 = PlaceLabel(form, "Label9", nullptr, 872, 360, 3, 13, "");
  form.Label9->setAccessibleDescription(QStringLiteral("Recording status"));
  form.Label1 = PlaceLabel(form, "Label1", nullptr, 552, 15, 31, 13, "Label1", false);
  form.Label3 = PlaceLabel(form, "Label3", nullptr, 552, 38, 31, 13, "Label3", false);
  form.Label8 = PlaceLabel(form, "Label8", nullptr, 696, 160, 5, 19, "");
  form.Label8->setAccessibleDescription(QStringLiteral("Number of series found"));
  form.Label8->setFont(large);
  form.Label4 = PlaceLabel(form, "Label4", nullptr, 726, 441, 31, 13, "Label4");
  form.Label4->setAccessibleDescription(QStringLiteral("Remaining time"));

  form.Button1 = Place<QPushButton>(form, "Button1", "Get episodes", 716, 45, 75, 25,
                                    QStringLiteral("Get Prog"));
  form.Button1->setVisible(false);
  form.Filter =
      Place<QPushButton>(form, "Filter", "Search", 272, 33, 75, 25, QStringLiteral("Search"));
  form.ListBox1 = Place<TListBox>(form, "ListBox1", "Episode list", 48, 351, 625, 148);
  form.ListBox1->setFont(large);
  form.RadioGroup1 =
      Place<QGroupBox>(form, "RadioGroup1", "Mode", 719, 328, 153, 106, QStringLiteral("Mode"));
  form.RadioButton1 = Place<QRadioButton>(form, "RadioButton1", "Play with VLC", 750, 381, 113, 17,
                                          QStringLiteral("VLC"));
  form.RadioButton1->setChecked(true);
  form.RadioButton2 = Place<QRadioButton>(form, "RadioButton2", "Play with ffplay", 751, 404, 113,
                                          17, QStringLiteral("ffplay"));
  form.Button2 =
      Place<QPushButton>(form, "Button2", "Stop", 716, 512, 75, 25, QStringLiteral("Stop"));
  form.ListBox2 = Place<TListBox>(form, "ListBox2", "Series list", 48, 80, 625, 242);
  form.ListBox2->setFont(large);
  form.ProgressBar1 =
      Place<TProgressBar>(form, "ProgressBar1", "Broadcast progress", 48, 505, 625, 17);
  form.ProgressBar1->setTextVisible(false);
  form.RadioButton3 = Place<QRadioButton>(form, "RadioButton3", "Record", 750, 358, 113, 17,
                                          QStringLiteral("Record"));
  form.RadioButton3->setFont(TahomaFont(16, true));
  QPalette recordColours = form.RadioButton3->palette();
  recordColours.setColor(QPalette::WindowText, Qt::red);
  recordColours.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  form.RadioButton3->setPalette(recordColours);
  form.RadioButton3->setAutoFillBackground(true);
  form.ActivityIndicator1 =
      Place<TActivityIndicator>(form, "ActivityIndicator1", "Recording activity", 679, 343, 32, 32);
  form.ComboBox1 = Place<QComboBox>(form, "ComboBox1", "Keyword", 52, 30, 181, 27);
  form.ComboBox1->setEditable(true);
  form.ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  form.ComboBox1->setFont(large);
  form.ComboBox1->setEditText(QStringLiteral("ComboBox1"));
  form.AutoPlay = Place<QCheckBox>(form, "AutoPlay", "Play the last episode of a single match", 384,
                                   37, 97, 17, QStringLiteral("AutoPlay"));
  form.AutoPlay->setChecked(true);
  form.Autosearch = Place<QCheckBox>(form, "Autosearch", "Search at start-up", 384, 6, 97, 17,
                                     QStringLiteral("Autosearch"));
  form.Autosearch->setChecked(true);
  form.Pause =
      Place<QPushButton>(form, "Pause", nullptr, 716, 465, 125, 30, QStringLiteral("Pause"));
  form.Pause->setAccessibleDescription(QStringLiteral("Pause or resume"));
  form.Pause->setFont(large);
  form.TrackBar1 = Place<QSlider>(form, "TrackBar1", "Volume", 722, 289, 153, 17, Qt::Horizontal);
  form.TrackBar1->setRange(0, 100);
  form.TrackBar1->setValue(100);
  form.TrackBar1->setTickPosition(QSlider::NoTicks);
  form.TrackBar1->setSingleStep(1);
  form.TrackBar1->setPageStep(2);

  form.Timer1 = new QTimer(&form);
  form.Timer1->setObjectName(QStringLiteral("Timer1"));
  form.Timer1->setInterval(1000);

  for (QWidget* unfocused : std::initializer_list<QWidget*>{form.RadioGroup1, form.ProgressBar1}) {
    unfocused->setFocusPolicy(Qt::NoFocus);
  }
  QWidget* const tabOrder[] = {form.Pause,        form.Button1,      form.Filter,   form.ListBox1,
                               form.RadioButton1, form.RadioButton2, form.Button2,  form.ListBox2,
                               form.RadioButton3, form.ComboBox1,    form.AutoPlay, form.Autosearch,
                               form.TrackBar1};
  for (size_t i = 1; i < std::size(tabOrder); ++i) {
    QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
  }
}

}  // namespace app
