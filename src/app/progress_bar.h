// A progress bar whose minimum stays 0 whatever maximum it is given, and which
// keeps its position inside its range.
#pragma once

#include <QProgressBar>
#include <cstdint>

namespace app {

class TProgressBar : public QProgressBar {
 public:
  explicit TProgressBar(QWidget* parent);

  int Max() const { return max_; }
  // A position beyond the new maximum becomes the maximum.
  void SetMax(int max);
  // Shown as the nearest position inside 0 to the maximum. A maximum of 0 or below
  // leaves no room: the bar is empty until a position above 0 fills it.
  void SetPosition(int64_t position);

 private:
  void Show();

  int max_ = 100;
  int position_ = 0;
};

}  // namespace app
