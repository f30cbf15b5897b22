// What the fuzz targets check beyond the sanitizers: text the code promises to be
// UTF-8 must be UTF-8.
#pragma once

#include <QByteArrayView>
#include <QStringDecoder>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// Ends the run as a finding when text is not valid UTF-8 (overlong forms, encoded
// surrogates and code points past U+10FFFF are invalid too).
inline void RequireUtf8(std::string_view text, const char* what) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString decoded =
      decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  if (!decoder.hasError()) return;
  std::fprintf(stderr, "%s is not valid UTF-8\n", what);
  std::abort();
}
