#pragma once
// Holds the input addressed to windows, and what an input method sends to the focused widget,
// while a lookup waits for its device, and replays it in the order it arrived once the lookup
// is over. The event loop keeps running meanwhile, so the window is still drawn, moved and
// resized; close requests are not input and pass at once.
#include <QObject>
#include <deque>
#include <functional>

class QEvent;

namespace getid {

class InputQueue : public QObject {
 public:
  // Installs itself as an application event filter for its whole life.
  explicit InputQueue(QObject* parent = nullptr);
  ~InputQueue() override;

  void hold();
  // Stops holding and replays what was held, in order, until a replayed input holds again.
  void release();
  // While holding: runs `call` in its turn behind the input held so far.
  void defer(std::function<void()> call);
  // Forgets what is held: input for a window that has closed.
  void drop() { held_.clear(); }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  bool holding_ = false;
  bool replaying_ = false;
  std::deque<std::function<void()>> held_;
};

}  // namespace getid
