// The look of the window: the style, the fonts the program brings, the font of its
// controls, and labels that fit their captions. The start-up benchmark's bare window shares it.
#pragma once

#include <QFont>

class QLabel;
class QString;

namespace app {

// The Fusion style and the extra font files of the system (Tahoma on Linux).
void ApplyWindowLook();

// Tahoma (on Linux Wine's metric-compatible one, which the program loads itself),
// then DejaVu Sans where neither is there; Noto Sans CJK draws the Japanese titles.
QFont TahomaFont(int pixelHeight, bool bold = false);

// Sets a label's caption and fits the label to it, as an auto-sized label grows
// with its text.
void SetCaption(QLabel* label, const QString& caption);

}  // namespace app
