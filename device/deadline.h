#pragma once
#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <functional>
#include <map>

namespace getid::device {

// A time limit over several asynchronous steps. Socket operations have no time limits of their
// own, so when the time runs out the deadline aborts the step in progress (closes its socket,
// cancels its lookup) and the step then sees expired().
//
// The deadlines of one event loop share one timer, armed for the earliest of them and left
// armed when a deadline stops early: a lookup then re-arms no timer, which would be a system
// call each time.
class Deadline {
 public:
  Deadline(const boost::asio::any_io_executor& executor, std::chrono::milliseconds limit);
  ~Deadline();
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  bool expired() const { return expired_; }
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

  using Clock = std::chrono::steady_clock;
  class Timers;  // the shared timer of an event loop

 private:
  void expire();

  bool expired_ = false;
  bool stopped_ = false;
  std::function<void()> abort_;
  Timers& timers_;
  bool registered_ = true;  // entry_ is in timers_
  std::multimap<Clock::time_point, Deadline*>::iterator entry_;
};

}  // namespace getid::device
