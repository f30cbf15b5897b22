// The names under which the window's media controls (MPRIS 2) answer a client.
#pragma once

#include <QString>

inline const QString kMprisService = QStringLiteral("org.mpris.MediaPlayer2.ondolin");
inline const QString kMprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString kMprisRoot = QStringLiteral("org.mpris.MediaPlayer2");
inline const QString kMprisPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
inline const QString kDBusProperties = QStringLiteral("org.freedesktop.DBus.Properties");
