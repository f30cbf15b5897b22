// The main window: every control of the program, and one handler per control event.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/activity_indicator.h"
#include "app/list_box.h"
#include "app/module_state.h"
#include "app/progress_bar.h"
#include "app/window_commands.h"
#include "app/window_thread_link.h"
#include "catalogue/fetch_document.h"
#include "messages/message_boxes.h"
#include "net/http_client.h"
#include "playback/countdown.h"
#include "playback/external_programs.h"

namespace app {

// What the window needs from the program around it.
struct FormEnvironment {
  ModuleState& state;
  messages::MessageBoxes& messages;
  std::function<void()> requestEnd;     // ends the program once the message loop runs
  std::filesystem::path workingFolder;  // where keys.txt and ffmpegdir.txt are read
  std::string fixedFfmpegFolder;
};

class TForm1 : public QWidget, public WindowCommands {
 public:
  // Builds the window and runs the start-up steps, the start-up search included.
  // An error from any of them leaves the constructor.
  explicit TForm1(FormEnvironment environment);
  ~TForm1() override;

  // The handlers, in the order the controls declare them.
  void Button1Click();
  void FilterClick();
  void ListBox1DblClick();
  void Button2Click();
  void ListBox2DblClick();
  void Timer1Timer();
  void PauseClick();
  void FormKeyDown(int& key);
  void TrackBar1Change();

  // For the desktop's side (app/desktop_integration.h): through the handlers above.
  void SetListener(WindowListener* listener) override { listener_ = listener; }
  VlcStatus PlaybackStatus() const override { return vlcStatus_; }
  const VlcEpisode& LatestEpisode() const override { return vlcEpisode_; }
  bool CountdownRuns() const override;
  std::optional<int64_t> PlaybackPosition() const override;
  bool CanSeek() const override;
  int Volume() const override;
  void PlayPause() override;
  void Stop() override;
  std::optional<int64_t> Seek(int64_t milliseconds) override;
  void SetVolume(int volume) override;
  void RaiseWindow() override;
  void CloseWindow() override;

  QPushButton* Button1;
  net::HttpClient IdHTTP1;
  QPushButton* Filter;
  TListBox* ListBox1;
  QGroupBox* RadioGroup1;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QPushButton* Button2;
  QLabel* Label2;
  TListBox* ListBox2;
  QTimer* Timer1;
  TProgressBar* ProgressBar1;
  QRadioButton* RadioButton3;
  TActivityIndicator* ActivityIndicator1;
  QLabel* Label9;
  QComboBox* ComboBox1;
  QCheckBox* AutoPlay;
  QLabel* Label1;
  QLabel* Label3;
  QCheckBox* Autosearch;
  QPushButton* Pause;
  QLabel* Label8;
  QLabel* Label4;
  QSlider* TrackBar1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();  // form_layout.cpp
  void ConnectHandlers();
  void CheckVlcInstalled();
  void LoadKeywordList();
  void FindFfmpegTools();
  std::string NewArrivalsAddress() const;  // in the system's code page
  // Opens the series that ends a search with exactly one match and, with AutoPlay
  // checked, starts its last episode in the checked mode.
  void AutoOpenSingleMatch();
  // ListBox2DblClick and Button1Click, telling whether the series' episodes were
  // downloaded and listed.
  bool OpenSelectedSeries();
  bool LoadEpisodeList();
  // The three ways of playing the episode that ListBox1DblClick has selected.
  void RecordEpisode();
  void PlayWithFfplay();
  void PlayWithVlc();
  // Switches the countdown on; a running countdown keeps its period.
  void SwitchCountdownOn();
  void ShowCountdown(const playback::CountdownTick& countdown);
  void TellPlaybackChanged();
  // The position the player was asked for (see Seek).
  int64_t SeekVlc(int64_t milliseconds);
  // Label9 and the spinner: a recording under way or none. Window's thread only.
  void ShowRecording(bool underWay);
  // Runs the handling of a control event: an error that escapes it goes to the
  // general error display, and the window stays usable.
  template <class Handling>
  void Guarded(Handling&& handling);

  FormEnvironment env_;
  WindowListener* listener_ = nullptr;
  VlcStatus vlcStatus_ = VlcStatus::kStopped;
  VlcEpisode vlcEpisode_;
  QString seriesTitle_;        // of the series that SeriesAddress names
  QString listedSeriesTitle_;  // of the series whose episodes ListBox1 lists
  // Before IdHTTP1 is destroyed, its download has ended.
  catalogue::PendingDocument newArrivals_;
  playback::RecordingCount recordings_;
  // Last, so that recording threads lose their way to the window first.
  WindowThreadLink windowThread_;
};

// The one window, from the start of its construction until it is destroyed.
extern TForm1* Form1;

}  // namespace app
