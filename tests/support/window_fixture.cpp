/*
 * Drives the main window as a user would, by typing, clicking and double-clicking its widgets. The
 * service and the settings folder are made once and shared by the suite's tests, while the state,
 * messages, work folders and form belong to a single test. SetUp clears the shared documents, so a
 * test sets its documents first and makes the form afterwards, because the start-up search already
 * reads them.
 */
#include "support/window_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include "support/environment.h"
#include "support/fake_vlc.h"

CatalogueServiceProcess* WindowTest::service_ = nullptr;
TempFolder* WindowTest::xdg_ = nullptr;

void WindowTest::SetUpTestSuite() {
  service_ = new CatalogueServiceProcess();
  xdg_ = new TempFolder();
  UseMachineSettingsFolder(*xdg_);
  RegisterVlcFolder(*xdg_, "/opt/vlc");
  SetVariable("SSL_CERT_FILE", CatalogueServiceProcess::CaFile());
}

void WindowTest::TearDownTestSuite() {
  delete service_;
  delete xdg_;
}

void WindowTest::SetUp() {
  service_->ClearDocuments();
  state_.CatalogueHost = service_->Host();
}

app::TForm1& WindowTest::MakeForm() {
  form_ = std::make_unique<app::TForm1>(
      app::FormEnvironment{state_, messages_, [this] { endRequested_ = true; }, work_.Path(),
                           noFfmpeg_.Path().string()});
  form_->show();
  return *form_;
}

app::TForm1& WindowTest::MakeFormWithoutStartUpDownload() {
  // A loopback port where no server is expected makes the start-up download fail. The real host is
  // put back once the form is built, and the messages of the failed download are dropped.
  state_.CatalogueHost = "127.0.0.1:1";
  MakeForm();
  state_.CatalogueHost = service_->Host();
  messages_ = RecordingMessages();
  return *form_;
}

// cornersJson is pasted in unescaped, so it must itself be a valid JSON array.
void WindowTest::SetCorners(const std::string& cornersJson) {
  service_->SetDocument("new_arrivals", R"({"corners":)" + cornersJson + "}");
}

void WindowTest::OpenTheOneSeries(const std::string& episodesJson) {
  SetCorners(kOneSeries);
  service_->SetDocument("series/S1_c1", episodesJson);
  MakeForm();
  form_->AutoPlay->setChecked(false);
  Search(QStringLiteral("Series"));
  Open(QStringLiteral("Series"));
}

void WindowTest::Search(const QString& keyword) {
  form_->ComboBox1->setEditText(keyword);
  form_->Filter->click();
}

// The ASSERT leaves only this method: with no match, or two, the failure is recorded and nothing
// is opened, but the calling test runs on.
void WindowTest::Open(const QString& seriesTitle) {
  const auto found = form_->ListBox2->findItems(seriesTitle, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << seriesTitle.toStdString();
  DoubleClick(form_->ListBox2, form_->ListBox2->row(found.front()));
}

std::vector<QString> WindowTest::Lines(const app::TListBox* list) const {
  std::vector<QString> lines;
  for (int row = 0; row < list->count(); ++row) lines.push_back(list->item(row)->text());
  return lines;
}

// Scrolls first, since an item outside the visible part has no point to click. The position is in
// viewport coordinates, so the events go to the viewport, as a single click and then the double
// click.
void WindowTest::DoubleClick(app::TListBox* list, int row) {
  list->scrollToItem(list->item(row));
  const QPoint centre = list->visualItemRect(list->item(row)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
}

// The condition is looked at before any event runs, so one that already holds returns at once.
// Events are handled in turns of about 20 ms, with the ten-second limit checked between turns.
bool WindowTest::ProcessEventsUntil(const std::function<bool()>& condition) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.hasExpired(10000)) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}
