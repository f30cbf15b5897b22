#include "app/Unit1.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QThread>
#include <algorithm>
#include <limits>

#include "app/benchmark_report.h"
#include "app/qt_text.h"
#include "app/window_look.h"
#include "catalogue/corner_search.h"
#include "catalogue/fetch_document.h"
#include "documents/catalogue_address.h"
#include "documents/episode_list.h"
#include "platform/code_page.h"
#include "platform/processes.h"
#include "playback/countdown.h"
#include "playback/program_arguments.h"
#include "playback/vlc_player.h"
#include "settings/local_settings.h"

namespace app {

TForm1* Form1 = nullptr;

namespace {

constexpr int kSpaceKey = 32;
const QString kPauseCaption = QStringLiteral("Pause");
const QString kResumeCaption = QStringLiteral("Resume");

// Writes the lines and the broadcast length of an episode load into the window.
class EpisodeListWriter : public documents::EpisodeListener {
 public:
  explicit EpisodeListWriter(TForm1& form, ModuleState& state) : form_(form), state_(state) {}

  void AddLine(documents::EpisodeLine line) override {
    form_.ListBox1->AddItem(FromUtf8(line.text), QVariant::fromValue(line.episode));
  }
  void SetBroadcastSeconds(int32_t seconds) override {
    state_.BroadcastSeconds = seconds;
    SetCaption(form_.Label2, QString::number(seconds));
    form_.ProgressBar1->SetMax(seconds);
  }

 private:
  TForm1& form_;
  ModuleState& state_;
};

}  // namespace

TForm1::TForm1(FormEnvironment environment)
    : env_(std::move(environment)),
      recordings_([this](bool underWay) { ShowRecording(underWay); }, env_.messages),
      windowThread_(this) {
  Form1 = this;
  // The start-up search (Autosearch starts checked) takes this download, which
  // connects while the controls are made.
  newArrivals_ = catalogue::PendingDocument(IdHTTP1, NewArrivalsAddress());
  CreateControls();
  ConnectHandlers();
  CheckVlcInstalled();
  LoadKeywordList();
  FindFfmpegTools();
  ListBox2->SetSorted(true);
  if (Autosearch->isChecked()) FilterClick();
}

TForm1::~TForm1() {
  // libvlc's threads must not outlive the program's end.
  playback::StopVlcPlayer(env_.state.CurrentPlayer);
  if (Form1 == this) Form1 = nullptr;
}

template <class Handling>
void TForm1::Guarded(Handling&& handling) {
  try {
    handling();
  } catch (const std::exception& error) {
    env_.messages.ShowError(messages::WithFinalPeriod(error.what()));
  } catch (...) {
    env_.messages.ShowError({});
  }
}

void TForm1::ConnectHandlers() {
  const auto on = [this](auto* control, auto signal, void (TForm1::*handler)()) {
    connect(control, signal, this,
            [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
  };
  on(Button1, &QPushButton::clicked, &TForm1::Button1Click);
  on(Filter, &QPushButton::clicked, &TForm1::FilterClick);
  on(ListBox1, &QListWidget::itemDoubleClicked, &TForm1::ListBox1DblClick);
  on(Button2, &QPushButton::clicked, &TForm1::Button2Click);
  on(ListBox2, &QListWidget::itemDoubleClicked, &TForm1::ListBox2DblClick);
  on(Timer1, &QTimer::timeout, &TForm1::Timer1Timer);
  on(Pause, &QPushButton::clicked, &TForm1::PauseClick);
  on(TrackBar1, &QSlider::valueChanged, &TForm1::TrackBar1Change);
  // The window sees every key before the control that has the focus, controls
  // made later included.
  QCoreApplication::instance()->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  // A key that its first receiver (the focused control, else the window) leaves
  // alone passes on to each parent in turn; only the first sight of it counts.
  QWidget* const firstReceiver = focusWidget() != nullptr ? focusWidget() : this;
  if (watched != firstReceiver) return QWidget::eventFilter(watched, event);
  int key = static_cast<QKeyEvent*>(event)->key();
  Guarded([this, &key] { FormKeyDown(key); });
  return key == 0;  // a handled key does not reach the focused control
}

void TForm1::CheckVlcInstalled() {
  if (!settings::ReadVlcInstallDir().empty()) return;
  env_.messages.ShowMessage(
      "このプログラムはVLCPlayer 64bit版がインストールされていることが動作のために必要です。"
      "インストール後に起動してください");
  env_.requestEnd();
}

void TForm1::LoadKeywordList() {
  const auto list = settings::ReadKeywordList(env_.workingFolder);
  if (!list) return;
  if (list->cut) {
    env_.messages.ShowMessage("keys.txt が大きすぎるため、先頭の" +
                              std::to_string(settings::kMaxKeywords) + "行（" +
                              std::to_string(settings::kMaxKeywordBytes >> 20) +
                              " MB まで）だけを読み込みました。残りは省きました。");
  }
  if (list->keywords.empty()) return;
  for (const std::string& keyword : list->keywords) ComboBox1->addItem(FromUtf8(keyword));
  ComboBox1->setCurrentIndex(0);
}

void TForm1::FindFfmpegTools() {
  env_.state.Tools = settings::DefaultToolPaths(env_.fixedFfmpegFolder);
  if (settings::FindFfmpegTools(env_.workingFolder, env_.fixedFfmpegFolder, env_.state.Tools))
    return;
  RadioButton3->setEnabled(false);
  RadioButton2->setEnabled(false);
}

void TForm1::FilterClick() {
  ModuleState& state = env_.state;
  if (!state.NewArrivalsLoaded) {
    state.NewArrivalsText.clear();
    auto text =
        catalogue::FetchDocument(IdHTTP1, newArrivals_, NewArrivalsAddress(), env_.messages);
    if (!text) return;
    state.NewArrivalsText = std::move(*text);
    state.NewArrivalsLoaded = true;
  } else {
    newArrivals_.Drop();  // not needed, and IdHTTP1 is the download's until it ends
  }
  ListBox2->clear();
  state.CornerTable.clear();
  catalogue::KeywordPattern keyword(ComboBox1->currentText().toStdString());
  catalogue::SearchCorners(state.NewArrivalsText, keyword, [&](catalogue::CornerEntry entry) {
    // The entry carries its row of CornerTable, where its key is kept.
    ListBox2->AddItem(FromUtf8(entry.title), QVariant::fromValue(state.CornerTable.size()));
    state.CornerTable.push_back(std::move(entry));
  });
  SetCaption(Label8, QString::number(ListBox2->count()));
  IdHTTP1.Disconnect();
  AutoOpenSingleMatch();
}

std::string TForm1::NewArrivalsAddress() const {
  return platform::ToSystemCodePage(documents::NewArrivalsAddress(env_.state.CatalogueHost));
}

void TForm1::AutoOpenSingleMatch() {
  if (ListBox2->count() != 1) return;
  ListBox2->SelectRow(0);
  // When the series cannot be downloaded, the episode list still shows another
  // series: starting its last line would play (or record) the wrong programme.
  if (!OpenSelectedSeries()) return;
  if (!AutoPlay->isChecked() || ListBox1->count() == 0) return;
  ListBox1->SelectRow(ListBox1->count() - 1);
  ListBox1DblClick();
}

void TForm1::ListBox2DblClick() { OpenSelectedSeries(); }

bool TForm1::OpenSelectedSeries() {
  const int row = ListBox2->ItemIndex();
  if (row < 0) return false;
  const catalogue::CornerKey& key =
      env_.state.CornerTable.at(ListBox2->Object(row).value<size_t>()).key;
  env_.state.SeriesAddress = platform::ToSystemCodePage(
      documents::SeriesAddress(env_.state.CatalogueHost, key.siteId, key.cornerSiteId));
  seriesTitle_ = ListBox2->item(row)->text();
  SetCaption(Label1, FromUtf8(key.siteId));
  SetCaption(Label3, FromUtf8(key.cornerSiteId));
  return LoadEpisodeList();
}

void TForm1::Button1Click() { LoadEpisodeList(); }

bool TForm1::LoadEpisodeList() {
  ModuleState& state = env_.state;
  const auto text = catalogue::FetchDocument(IdHTTP1, state.SeriesAddress, env_.messages);
  if (!text) return false;
  state.SeriesText = *text;
  ListBox1->clear();
  EpisodeListWriter writer(*this, state);
  documents::LoadEpisodes(state.SeriesText, state.EpisodeTable, writer);
  listedSeriesTitle_ = seriesTitle_;
  IdHTTP1.Disconnect();
  return true;
}

void TForm1::ListBox1DblClick() {
  ReportEpisodeStartWhenAsked();
  const int row = ListBox1->ItemIndex();
  if (row < 0) return;
  ModuleState& state = env_.state;
  const auto episode = ListBox1->Object(row).value<size_t>();
  if (episode >= state.EpisodeTable.size()) return;  // no episode outside the table is read
  state.SelectedStreamAddress = state.EpisodeTable[episode].streamUrl;
  state.SelectedTitle = state.EpisodeTable[episode].title;
  SetCaption(Label2, QString::number(state.BroadcastSeconds));
  ProgressBar1->SetMax(state.BroadcastSeconds);
  if (RadioButton3->isChecked()) {
    RecordEpisode();
  } else if (RadioButton2->isChecked()) {
    PlayWithFfplay();
  } else {
    PlayWithVlc();
  }
}

void TForm1::RecordEpisode() {
  ModuleState& state = env_.state;
  platform::ProgramStart start = playback::RecordingStart(
      state.Tools.FfmpegPath, state.SelectedStreamAddress, state.SelectedTitle);
  state.RecordParams = start.parameterText;
  // The recording thread only posts; the work runs on the window's thread, and only
  // while the window lives, so it may use this.
  playback::StartRecordingThread(
      std::move(start),
      [post = windowThread_.Poster(), this,
       file = playback::RecordingFileName(state.SelectedTitle)](playback::RecordingEnd end) {
        post([this, end, file] {
          recordings_.Ended(end);
          if (listener_ != nullptr) listener_->RecordingEnded(end, file);
        });
      });
  // Its end reaches this thread only after the handler has returned, so counting the
  // recording now is in time, and a thread that could not be made counts as none.
  recordings_.Started();
}

void TForm1::ShowRecording(bool underWay) {
  Q_ASSERT(QThread::currentThread() == thread());
  SetCaption(Label9, underWay ? QStringLiteral("Start") : QString());
  ActivityIndicator1->SetAnimate(underWay);
  ActivityIndicator1->setVisible(underWay);
  if (listener_ != nullptr) listener_->RecordingsChanged(underWay);
}

void TForm1::PlayWithFfplay() {
  const ModuleState& state = env_.state;
  playback::RunExternalPlayer(
      playback::PlayerStart(state.Tools.FfplayPath, state.Tools.FfplayParams,
                            state.SelectedStreamAddress),
      env_.messages);
}

void TForm1::PlayWithVlc() {
  const ModuleState& state = env_.state;
  Button2->setEnabled(true);
  playback::StartVlcPlayer(env_.state.CurrentPlayer, env_.state.SelectedStreamAddress,
                           env_.messages);
  SwitchCountdownOn();
  vlcEpisode_ = VlcEpisode{vlcEpisode_.start + 1, state.SelectedTitle, listedSeriesTitle_,
                           state.SelectedStreamAddress, state.BroadcastSeconds};
  const bool hasPlayer = state.CurrentPlayer && state.CurrentPlayer->Player != nullptr;
  vlcStatus_ = hasPlayer ? VlcStatus::kPlaying : VlcStatus::kStopped;
  TellPlaybackChanged();
}

void TForm1::SwitchCountdownOn() {
  if (!Timer1->isActive()) Timer1->start();
}

void TForm1::Button2Click() {
  playback::StopVlcPlayer(env_.state.CurrentPlayer);
  Timer1->stop();
  vlcStatus_ = VlcStatus::kStopped;
  TellPlaybackChanged();
}

void TForm1::PauseClick() {
  if (Pause->text() == kPauseCaption) {
    Pause->setText(kResumeCaption);
    Timer1->stop();
  } else {
    Pause->setText(kPauseCaption);
    SwitchCountdownOn();
  }
  if (vlcStatus_ == VlcStatus::kPlaying) {
    vlcStatus_ = VlcStatus::kPaused;
  } else if (vlcStatus_ == VlcStatus::kPaused) {
    vlcStatus_ = VlcStatus::kPlaying;
  }
  // The desktop hears what the caption now says, even when the player's pause fails.
  try {
    playback::PauseVlcPlayer(env_.state.CurrentPlayer);
  } catch (...) {
    TellPlaybackChanged();
    throw;
  }
  TellPlaybackChanged();
}

void TForm1::FormKeyDown(int& key) {
  if (key != kSpaceKey) return;
  PauseClick();
  key = 0;
}

void TForm1::TrackBar1Change() {
  playback::SetVlcVolume(env_.state.CurrentPlayer, TrackBar1->value());
  TellPlaybackChanged();
}

void TForm1::Timer1Timer() {
  const auto tick = playback::TickCountdown(Label2->text().toStdString(), ProgressBar1->Max());
  if (!tick) {
    // Nothing has set the remaining seconds yet: there is nothing to count down.
    Timer1->stop();
    return;
  }
  ShowCountdown(*tick);
  if (tick->remaining < 0) {
    Timer1->stop();
    TellPlaybackChanged();
  }
}

void TForm1::ShowCountdown(const playback::CountdownTick& countdown) {
  ProgressBar1->SetPosition(countdown.barPosition);
  SetCaption(Label4, QString::fromStdString(countdown.clock));
  SetCaption(Label2, QString::number(countdown.remaining));
}

void TForm1::TellPlaybackChanged() {
  if (listener_ != nullptr) listener_->PlaybackChanged();
}

bool TForm1::CountdownRuns() const {
  return vlcStatus_ == VlcStatus::kPlaying && Timer1->isActive();
}

std::optional<int64_t> TForm1::PlaybackPosition() const {
  return playback::VlcPlayerTime(env_.state.CurrentPlayer);
}

bool TForm1::CanSeek() const { return playback::VlcPlayerCanSeek(env_.state.CurrentPlayer); }

int TForm1::Volume() const { return TrackBar1->value(); }

void TForm1::PlayPause() {
  Guarded([this] { PauseClick(); });
}

void TForm1::Stop() {
  Guarded([this] { Button2Click(); });
}

std::optional<int64_t> TForm1::Seek(int64_t milliseconds) {
  std::optional<int64_t> position;
  Guarded([&] { position = SeekVlc(milliseconds); });
  return position;
}

// The slider's own handler, guarded by its signal's connection, tells the player.
void TForm1::SetVolume(int volume) { TrackBar1->setValue(volume); }

void TForm1::RaiseWindow() {
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void TForm1::CloseWindow() { close(); }

int64_t TForm1::SeekVlc(int64_t milliseconds) {
  constexpr int64_t kMillisecondsPerSecond = 1000;
  const int32_t length = vlcEpisode_.broadcastSeconds;
  // A broadcast of unknown length bounds the position only below.
  const int64_t last =
      length > 0 ? int64_t{length} * kMillisecondsPerSecond : std::numeric_limits<int64_t>::max();
  const int64_t position = std::clamp<int64_t>(milliseconds, 0, last);
  playback::SetVlcPlayerTime(env_.state.CurrentPlayer, position);
  // The countdown is told, not asked: the rest of the broadcast from the position
  // asked for, as a tick would show it. A paused or finished countdown stays as it is.
  if (CountdownRuns() && length > 0) {
    const auto remaining = static_cast<int32_t>(length - position / kMillisecondsPerSecond);
    ShowCountdown(playback::CountdownAt(remaining, ProgressBar1->Max()));
  }
  return position;
}

}  // namespace app
