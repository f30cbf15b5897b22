/*
 * Draws a ring of eight dots whose brightness runs round while a timer ticks. Each tick advances
 * step_ and asks for a repaint, which derives the dots' opacity from it. The timer itself records
 * whether the spinner turns, so painting asks it through Animate().
 */
#include "app/activity_indicator.h"

#include <QPainter>
#include <cmath>
#include <numbers>

namespace app {

namespace {

constexpr int kDots = 8;

QString TurningDescription() { return QStringLiteral("Turning"); }
QString StillDescription() { return QStringLiteral("Still"); }

}  // namespace

TActivityIndicator::TActivityIndicator(QWidget* parent) : QWidget(parent) {
  setAccessibleDescription(StillDescription());
  timer_.setInterval(100);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] {
    step_ = (step_ + 1) % kDots;
    update();
  });
}

void TActivityIndicator::SetAnimate(bool animate) {
  if (animate) {
    timer_.start();
  } else {
    timer_.stop();
  }
  setAccessibleDescription(animate ? TurningDescription() : StillDescription());
  // Stopping needs a repaint too: paintEvent then draws no dots, which clears the last ring.
  update();
}

void TActivityIndicator::paintEvent(QPaintEvent*) {
  if (!Animate()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre = QRectF(rect()).center();
  const double radius = std::min(width(), height()) * 0.35;
  const double dot = std::max(2.0, radius * 0.25);
  for (int i = 0; i < kDots; ++i) {
    const double angle = 2 * std::numbers::pi * i / kDots;
    QColor colour = palette().color(QPalette::WindowText);
    // The dot at step_ is faintest and the one before it opaque: at step 3, dot 3 gets 1/8 and dot
    // 2 gets ((2 - 3 + 8) % 8 + 1) / 8 = 1. Adding kDots keeps the remainder from going negative.
    colour.setAlphaF(static_cast<float>(((i - step_ + kDots) % kDots + 1)) / kDots);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(centre + QPointF(std::cos(angle), std::sin(angle)) * radius, dot, dot);
  }
}

}  // namespace app
