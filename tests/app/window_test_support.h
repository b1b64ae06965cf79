#pragma once
// The real lookup window for tests: its preferences in a folder of its own, its device lookups
// scripted by the test, and helpers that send input the way the window system does.
#include <QApplication>
#include <QTest>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <qpa/qwindowsysteminterface.h>
#include <string>
#include <thread>
#include <vector>

#include "lookup_window.h"
#include "test_support.h"

namespace getid::test {

using Clock = std::chrono::steady_clock;

// Answers every lookup with one result after a delay, on a thread of its own, and records
// each call; with no delay and nothing to run while waiting, it answers at once, within the
// call, as the press handler's caller sees a lookup that ends before it returns. Destroying it
// waits for the answers still under way.
class ScriptedLookup {
 public:
  struct Call {
    std::string address;
    Clock::time_point started, answered;
  };

  explicit ScriptedLookup(std::chrono::milliseconds delay = std::chrono::milliseconds(0),
                          device::GetIdResult answer = device::DeviceIdentity{"X", "N1234567"})
      : delay_(delay), answer_(std::move(answer)) {}
  ~ScriptedLookup() {
    for (std::thread& t : threads_) t.join();
  }

  // Runs on the GUI thread while a lookup waits, just before it is answered.
  std::function<void()> duringWait;

  DeviceLookup function() {
    return [this](std::string address, std::function<void(device::GetIdResult)> done) {
      const std::size_t index = record(std::move(address));
      if (delay_.count() == 0 && !duringWait) return answer(index, done);
      threads_.emplace_back([this, index, done = std::move(done)] {
        std::this_thread::sleep_for(delay_);
        if (duringWait) {
          QMetaObject::invokeMethod(qApp, [this] { duringWait(); }, Qt::BlockingQueuedConnection);
        }
        answer(index, done);
      });
    };
  }

  std::vector<Call> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void answer(std::size_t index, const std::function<void(device::GetIdResult)>& done) {
    {
      std::lock_guard lock(mutex_);
      calls_[index].answered = Clock::now();
    }
    done(answer_);
  }

  std::size_t record(std::string address) {
    std::lock_guard lock(mutex_);
    calls_.push_back({std::move(address), Clock::now(), {}});
    return calls_.size() - 1;
  }

  std::chrono::milliseconds delay_;
  device::GetIdResult answer_;
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  std::vector<std::thread> threads_;
};

// A window as the program builds it, with preferences and settings in a temporary folder.
// What the real device client reads from the environment, made the test's own: its password
// from the preferences in a folder of the test's, and no proxy.
struct DeviceClientEnvironment {
  TempDir home;
  ScopedEnv dataHome{"XDG_DATA_HOME", home.path().string()};
  ScopedEnv proxies[6]{{"HTTP_PROXY", std::nullopt}, {"http_proxy", std::nullopt},
                       {"HTTPS_PROXY", std::nullopt}, {"https_proxy", std::nullopt},
                       {"ALL_PROXY", std::nullopt}, {"all_proxy", std::nullopt}};
};

class TestWindow {
 public:
  explicit TestWindow(DeviceLookup lookup, std::filesystem::path settingsFile = {})
      : preferences_(dir_.path() / "preferences.json"),
        window_(std::make_unique<LookupWindow>(
            preferences_, std::move(lookup),
            settingsFile.empty() ? dir_.path() / "settings.json" : std::move(settingsFile))) {}

  LookupWindow* operator->() const { return window_.get(); }
  LookupWindow& operator*() const { return *window_; }
  const std::filesystem::path& folder() const { return dir_.path(); }

  // Shows the window and waits until it is exposed and active, as a user would see it.
  bool showActive() {
    window_->show();
    window_->activateWindow();
    return QTest::qWaitForWindowExposed(window_.get()) && QTest::qWaitForWindowActive(window_.get());
  }

 private:
  TempDir dir_;
  PreferencesStore preferences_;
  std::unique_ptr<LookupWindow> window_;
};

// Window-system input, delivered through Qt's queue like real input (QTest's helpers go
// straight to the widget and skip it).
inline QPointF windowPoint(QWidget* widget, QPoint at = {}) {
  if (at.isNull()) at = widget->rect().center();
  return QPointF(widget->mapTo(widget->window(), at));
}

inline void systemClick(QWidget* widget, Qt::MouseButton button = Qt::LeftButton) {
  QWindow* window = widget->window()->windowHandle();
  const QPointF local = windowPoint(widget);
  const QPointF global = window->mapToGlobal(local);
  QWindowSystemInterface::handleMouseEvent(window, local, global, button, button, QEvent::MouseButtonPress);
  QWindowSystemInterface::handleMouseEvent(window, local, global, Qt::NoButton, button, QEvent::MouseButtonRelease);
}

inline void systemKey(QWidget* anyInWindow, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      const QString& text = {}) {
  QWindow* window = anyInWindow->window()->windowHandle();
  QWindowSystemInterface::handleKeyEvent(window, QEvent::KeyPress, key, modifiers, text);
  QWindowSystemInterface::handleKeyEvent(window, QEvent::KeyRelease, key, modifiers, text);
}

// Runs the event loop until `done` holds or the limit passes.
inline bool waitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  return QTest::qWaitFor(done, static_cast<int>(limit.count()));
}

// Child modes: the test binary started again with a mode name runs that mode instead of tests.
using ChildMode = int (*)(int argc, char** argv);
bool registerChildMode(const char* name, ChildMode mode);

}  // namespace getid::test
