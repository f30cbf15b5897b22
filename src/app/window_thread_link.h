// A way for other threads to hand work to the window's thread that stays safe after
// the window is gone.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>

namespace app {

class WindowThreadLink {
 public:
  // window must outlive the link: make the link a member of the window.
  explicit WindowThreadLink(QObject* window);
  ~WindowThreadLink();
  WindowThreadLink(const WindowThreadLink&) = delete;
  WindowThreadLink& operator=(const WindowThreadLink&) = delete;

  // A function that any thread may call, at any time, with work for the window's
  // thread: the work runs there later, from the event loop, while the window lives,
  // and is dropped once the window is gone.
  std::function<void(std::function<void()>)> Poster() const;

 private:
  struct Shared {
    std::mutex mutex;
    QObject* window = nullptr;
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace app
