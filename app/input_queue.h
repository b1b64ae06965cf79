#pragma once
// Holds the input addressed to windows, and what an input method sends to the focused widget,
// while a lookup waits for its device, and replays it in the order it arrived once the lookup
// is over. The event loop keeps running meanwhile, so the
// window is still drawn, moved and resized; close requests are not input and pass at once.
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <deque>
#include <memory>

class QEvent;

namespace getid {

class InputQueue : public QObject {
 public:
  // Installs itself as an application event filter for its whole life.
  explicit InputQueue(QObject* parent = nullptr);
  ~InputQueue() override;

  void hold();
  // Stops holding; what was held is replayed after the running handler has returned, so the
  // next queued action never starts inside the one before it.
  void release();

  bool holding() const { return holding_; }
  std::size_t heldCount() const { return held_.size(); }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  struct HeldInput;
  void replayHeld();
  bool mustHold() const;

  bool holding_ = false;
  bool replaying_ = false;
  const QEvent* passing_ = nullptr;  // the replayed event now being delivered
  std::deque<std::unique_ptr<HeldInput>> held_;
};

}  // namespace getid
