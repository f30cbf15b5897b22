#include "record/history.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/platform.h"
#include "text/utf8.h"

namespace {
QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

namespace record {

namespace {

const QString kStream = QStringLiteral("stream_url");
const QString kBroadcast = QStringLiteral("aa_contents_id");
const QString kSeries = QStringLiteral("series");
const QString kTitle = QStringLiteral("title");
const QString kAirDate = QStringLiteral("onair_date");
const QString kFile = QStringLiteral("file");
const QString kRecordedAt = QStringLiteral("recorded_at");
const QString kSeconds = QStringLiteral("seconds");

QString Text(const std::string& text) { return FromUtf8(text); }

std::string Field(const QJsonObject& object, const QString& name) {
  return object.value(name).toString().toStdString();
}

HistoryEntry EntryOf(const QJsonObject& object) {
  return {{Field(object, kStream), Field(object, kBroadcast)},
          Field(object, kSeries),
          Field(object, kTitle),
          Field(object, kAirDate),
          Field(object, kFile),
          Field(object, kRecordedAt),
          object.value(kSeconds).toDouble()};
}

}  // namespace

std::string HistoryText(const std::vector<HistoryEntry>& entries) {
  std::string text;
  for (const HistoryEntry& entry : entries) {
    const QJsonObject object{
        {kStream, Text(entry.key.streamUrl)},  {kBroadcast, Text(entry.key.broadcastId)},
        {kSeries, Text(entry.series)},         {kTitle, Text(entry.title)},
        {kAirDate, Text(entry.airDate)},       {kFile, Text(entry.file)},
        {kRecordedAt, Text(entry.recordedAt)}, {kSeconds, entry.seconds}};
    text += QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + '\n';
  }
  return text;
}

std::vector<HistoryEntry> ParseHistory(std::string_view text) {
  std::vector<HistoryEntry> entries;
  std::istringstream lines{std::string(text)};
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    if (line.empty()) continue;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(line.data(), static_cast<qsizetype>(line.size())), &error);
    const QJsonObject object = document.object();
    if (!document.isObject() || !object.value(kStream).isString() ||
        !object.value(kBroadcast).isString()) {
      throw HistoryError("line " + std::to_string(number) + " is not a recording");
    }
    entries.push_back(EntryOf(object));
  }
  return entries;
}

std::filesystem::path HistoryFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && *data != '\0') return std::filesystem::path(data) / "ondolin";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr ? home : ".") / ".local" / "share" / "ondolin";
}

History::History(std::filesystem::path file) : file_(std::move(file)) {
  if (!std::filesystem::exists(file_)) return;
  std::ifstream in(file_, std::ios::binary);
  if (!in) throw HistoryError("cannot read " + file_.string());
  std::ostringstream text;
  text << in.rdbuf();
  try {
    entries_ = ParseHistory(text.str());
  } catch (const HistoryError& error) {
    throw HistoryError(file_.string() + ": " + error.what());
  }
}

bool History::Contains(const EpisodeKey& key) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const HistoryEntry& entry) { return entry.key == key; });
}

void History::Add(HistoryEntry entry) {
  std::vector<HistoryEntry> entries = entries_;
  entries.push_back(std::move(entry));
  platform::ReplaceFileDurably(file_, HistoryText(entries));
  entries_ = std::move(entries);
}

}  // namespace record
