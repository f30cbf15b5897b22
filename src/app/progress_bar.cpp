#include "app/progress_bar.h"

#include <algorithm>

namespace app {

namespace {

// Qt draws a bar whose range is 0 to 0 as a busy animation; such a bar is kept as
// 0 to 1, empty or full.
int ShownMax(int max) { return std::max(max, 1); }

}  // namespace

TProgressBar::TProgressBar(QWidget* parent) : QProgressBar(parent) { Show(); }

void TProgressBar::SetMax(int max) {
  max_ = max;
  position_ = std::clamp(position_, 0, std::max(max_, 0));
  Show();
}

void TProgressBar::SetPosition(int64_t position) {
  position_ = static_cast<int>(std::clamp<int64_t>(position, 0, ShownMax(max_)));
  Show();
}

void TProgressBar::Show() {
  setRange(0, ShownMax(max_));
  setValue(position_);
}

}  // namespace app
