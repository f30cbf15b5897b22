#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/Unit1.h"
#include "support/catalogue_service_process.h"
#include "support/recording_messages.h"
#include "support/temp_folder.h"

// Failure messages show texts, not UTF-16 code units.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

// Builds the real main window against a catalogue service of the test suite's own,
// with VLC registered, no ffmpeg found, and message boxes recorded.
class WindowTest : public testing::Test {
 protected:
  static constexpr const char* kOneSeries =
      R"([{"id":1,"title":"Series","a":"","b":"","c":"","d":"","site":"S1","corner":"c1"}])";

  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  // Constructs the window; its start-up search runs with keyword "ComboBox1" (or
  // the first line of keys.txt) against the documents set so far.
  app::TForm1& MakeForm();
  // The same with the start-up search's download failing, so that the documents
  // are first downloaded by the test's own search; the messages start empty.
  app::TForm1& MakeFormWithoutStartUpDownload();
  void SetCorners(const std::string& cornersJson);  // the "corners" array's text
  // Builds the window over one series, "Series" (site S1, corner c1), with these
  // episodes, and opens it by hand; AutoPlay is unchecked, so that nothing starts.
  void OpenTheOneSeries(const std::string& episodesJson);
  void Search(const QString& keyword);
  void Open(const QString& seriesTitle);
  static void DoubleClick(app::TListBox* list, int row);
  std::vector<QString> Lines(const app::TListBox* list) const;
  // Lets the window's event loop run until condition holds, for at most ten seconds.
  static bool ProcessEventsUntil(const std::function<bool()>& condition);
  size_t RequestCount() const { return service_->RequestLog().size(); }

  static CatalogueServiceProcess* service_;
  static TempFolder* xdg_;
  app::ModuleState state_;
  RecordingMessages messages_;
  bool endRequested_ = false;
  TempFolder work_;
  TempFolder noFfmpeg_;
  std::unique_ptr<app::TForm1> form_;
};
