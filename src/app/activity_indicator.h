// A small spinner that turns while animating and draws nothing otherwise. Its
// accessible description says which.
#pragma once

#include <QTimer>
#include <QWidget>

namespace app {

class TActivityIndicator : public QWidget {
 public:
  explicit TActivityIndicator(QWidget* parent);

  bool Animate() const { return timer_.isActive(); }
  void SetAnimate(bool animate);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTimer timer_;
  int step_ = 0;
};

}  // namespace app
