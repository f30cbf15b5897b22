// How long ondolin-record takes to record a 50-minute demo episode from loopback, as
// a share of the broadcast (the goal is under 2 %), against a plain ffmpeg copy of
// the same stream measured in the same run.
//   build/bench/ondolin_record_bench
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <stdexcept>

#include "record/series_episodes.h"
#include "support/catalogue_service_process.h"
#include "support/demo_service.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kBroadcastSeconds = 3000;

struct Series {
  std::string title;
  std::string streamPath;  // of its last episode, below streams/
};

// A demo series whose last episode lasts kBroadcastSeconds.
Series FiftyMinuteSeries() {
  for (const auto& file : fs::directory_iterator(fs::path(ONDOLIN_DEMO_DIR) / "series")) {
    const std::string text = ReadFileBytes(file.path());
    const auto episodes = record::ReadSeriesEpisodes(text);
    if (episodes.empty() || episodes.back().seconds != kBroadcastSeconds) continue;
    const QJsonObject document = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    const std::string& url = episodes.back().streamUrl;
    return {document.value(QStringLiteral("title")).toString().toStdString(),
            url.substr(url.find("/streams/") + 9)};
  }
  throw std::runtime_error("the demo catalogue has no 50-minute series");
}

// Runs program in folder and gives the seconds it took; fails the benchmark when it
// does not end well within a minute.
double Timed(benchmark::State& state, const std::string& program, const QStringList& arguments,
             const fs::path& folder, const QProcessEnvironment& environment) {
  QProcess process;
  process.setWorkingDirectory(QString::fromStdString(folder.string()));
  process.setProcessEnvironment(environment);
  QElapsedTimer timer;
  timer.start();
  process.start(QString::fromStdString(program), arguments);
  if (!process.waitForFinished(60'000) || process.exitCode() != 0) {
    state.SkipWithError(
        (program + " failed: " + process.readAllStandardError().toStdString()).c_str());
  }
  return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

void BM_RecordFiftyMinutes(benchmark::State& state) {
  const DemoCatalogueService demo;
  const CatalogueServiceProcess& service = demo.Service();
  const Series series = FiftyMinuteSeries();
  TempFolder work;
  work.Write("cataloguehost.txt", service.Host());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("SSL_CERT_FILE"),
                     QString::fromStdString(CatalogueServiceProcess::CaFile()));
  const QString stream = QString::fromStdString(service.StreamBase() + "/" + series.streamPath);
  const QString keyword = QString::fromStdString("^\\Q" + series.title + "\\E$");

  double plain = 0;
  double recorder = 0;
  for (auto _ : state) {
    TempFolder history;
    environment.insert(QStringLiteral("XDG_DATA_HOME"),
                       QString::fromStdString(history.Path().string()));
    plain +=
        Timed(state, "ffmpeg",
              {QStringLiteral("-loglevel"), QStringLiteral("quiet"), QStringLiteral("-y"),
               QStringLiteral("-http_seekable"), QStringLiteral("0"), QStringLiteral("-i"), stream,
               QStringLiteral("-acodec"), QStringLiteral("copy"), QStringLiteral("plain.m4a")},
              work.Path(), environment);
    const double seconds = Timed(state, ONDOLIN_RECORD_BINARY, {QStringLiteral("record"), keyword},
                                 work.Path(), environment);
    recorder += seconds;
    state.SetIterationTime(seconds);
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["plain_ffmpeg_s"] = plain / runs;
  state.counters["ratio_to_plain_ffmpeg"] = recorder / plain;
  state.counters["percent_of_broadcast"] = 100 * recorder / runs / kBroadcastSeconds;
}
BENCHMARK(BM_RecordFiftyMinutes)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
