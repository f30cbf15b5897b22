#include "app/window_thread_link.h"

namespace app {

WindowThreadLink::WindowThreadLink(QObject* window) : shared_(std::make_shared<Shared>()) {
  shared_->window = window;
}

WindowThreadLink::~WindowThreadLink() {
  // After this no new work is posted; work already posted is dropped with the window.
  const std::lock_guard lock(shared_->mutex);
  shared_->window = nullptr;
}

std::function<void(std::function<void()>)> WindowThreadLink::Poster() const {
  return [shared = shared_](std::function<void()> work) {
    // The lock keeps the window from going away while the work is posted to it.
    const std::lock_guard lock(shared->mutex);
    if (shared->window == nullptr) return;
    QMetaObject::invokeMethod(shared->window, std::move(work), Qt::QueuedConnection);
  };
}

}  // namespace app
