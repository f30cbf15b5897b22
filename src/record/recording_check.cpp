#include "record/recording_check.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace record {

std::vector<std::string> ProbeArguments() {
  return {"-v",   "error",         "-of",
          "json", "-show_entries", "stream=codec_type,codec_name:format=duration"};
}

std::optional<ProbedFile> ParseProbeOutput(std::string_view json) {
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())));
  if (!document.isObject()) return std::nullopt;
  const QJsonObject root = document.object();
  ProbedFile file;
  for (const QJsonValue stream : root.value(QStringLiteral("streams")).toArray()) {
    const QJsonObject object = stream.toObject();
    if (object.value(QStringLiteral("codec_type")).toString() == QStringLiteral("audio")) {
      file.audioCodecs.push_back(
          object.value(QStringLiteral("codec_name")).toString().toStdString());
    } else {
      file.otherStreams = true;
    }
  }
  // ffprobe writes the duration as a decimal text.
  bool read = false;
  const double seconds = root.value(QStringLiteral("format"))
                             .toObject()
                             .value(QStringLiteral("duration"))
                             .toString()
                             .toDouble(&read);
  if (read && std::isfinite(seconds)) file.seconds = seconds;
  return file;
}

double AllowedDifference(int32_t broadcastSeconds) {
  return std::max(0.02 * broadcastSeconds, 5.0);
}

std::optional<std::string> RejectionReason(const ProbedFile& file, int32_t broadcastSeconds) {
  if (file.audioCodecs.empty()) return "it holds no audio";
  if (file.audioCodecs.size() > 1 || file.otherStreams) return "it holds more than one stream";
  if (file.audioCodecs.front() != "aac")
    return "its audio is " + file.audioCodecs.front() + ", not AAC";
  if (!file.seconds) return "its length cannot be read";
  if (std::abs(*file.seconds - broadcastSeconds) > AllowedDifference(broadcastSeconds)) {
    return "it lasts " + FormatLength(*file.seconds) + " where the broadcast lasts " +
           FormatLength(broadcastSeconds);
  }
  return std::nullopt;
}

std::string FormatLength(double seconds) {
  const long whole = std::lround(std::max(seconds, 0.0));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  }
  return text;
}

}  // namespace record
