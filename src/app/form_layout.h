// The controls of the main window with their places, texts and first states.
#pragma once

class QLabel;
class QString;

namespace app {

class TForm1;

// Creates every control of the window, at 96-DPI positions that Qt scales with
// the display, and sets the tab order.
void BuildForm1(TForm1& form);

// Sets a label's caption and fits the label to it, as an auto-sized label grows
// with its text.
void SetCaption(QLabel* label, const QString& caption);

}  // namespace app
