#pragma once
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>

namespace getid::device {

// A time limit over several asynchronous steps. Socket operations have no time limits of their
// own, so when the time runs out the deadline aborts the step in progress (closes its socket,
// cancels its lookup) and the step then sees expired().
class Deadline {
 public:
  Deadline(const boost::asio::any_io_executor& executor, std::chrono::milliseconds limit);
  ~Deadline();
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  bool expired() const { return state_->expired; }
  // No further effect: the steps it covered have passed.
  void stop();

  // While the guard lives, expiry runs `abort`; the previous abort action returns afterwards.
  class Guard {
   public:
    Guard(Deadline& deadline, std::function<void()> abort);
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    Deadline& deadline_;
    std::function<void()> previous_;
  };

 private:
  struct State {
    bool expired = false;
    bool stopped = false;
    std::function<void()> abort;
  };
  // Shared with the timer's handler, which may run after the deadline is gone.
  std::shared_ptr<State> state_;
  boost::asio::steady_timer timer_;
};

}  // namespace getid::device
