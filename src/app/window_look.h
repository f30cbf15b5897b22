// The look of the window: the style, the fonts the program brings, and the font of
// its controls. The start-up benchmark's bare window shares it.
#pragma once

#include <QFont>

namespace app {

// The Fusion style and the extra font files of the system (Tahoma on Linux).
void ApplyWindowLook();

// Tahoma (on Linux Wine's metric-compatible one, which the program loads itself),
// then DejaVu Sans where neither is there; Noto Sans CJK draws the Japanese titles.
QFont TahomaFont(int pixelHeight, bool bold = false);

}  // namespace app
