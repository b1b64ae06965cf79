#include "deadline.h"

#include <boost/asio/execution_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <optional>

#include "invariant.h"

namespace getid::device {

namespace asio = boost::asio;

// One per event loop (an Asio service of its context); used only on the loop's thread.
class Deadline::Timers : public asio::execution_context::service {
 public:
  static inline asio::execution_context::id id;
  explicit Timers(asio::execution_context& context) : service(context) {}

  using Entry = std::multimap<Clock::time_point, Deadline*>::iterator;

  Entry add(Deadline& deadline, const asio::any_io_executor& executor, Clock::time_point at) {
    if (!timer_) timer_.emplace(executor);
    const Entry entry = waiting_.emplace(at, &deadline);
    if (!armedAt_ || at < *armedAt_) arm(at);
    return entry;
  }
  // The timer stays armed: it finds nothing due when it fires.
  void remove(Entry entry) { waiting_.erase(entry); }

 private:
  void arm(Clock::time_point at) {
    armedAt_ = at;
    timer_->expires_at(at);  // a wait in progress ends as aborted
    timer_->async_wait([this](const boost::system::error_code& ec) {
      if (!ec) fired();
    });
  }

  void fired() {
    armedAt_.reset();
    const auto now = Clock::now();
    // One at a time: an abort action may stop or start other deadlines.
    while (!waiting_.empty() && waiting_.begin()->first <= now) {
      Deadline* due = waiting_.begin()->second;
      GETID_ASSERT(due->registered_ && !due->stopped_);  // a stopped deadline has left the list
      waiting_.erase(waiting_.begin());
      due->registered_ = false;
      due->expire();
    }
    if (!waiting_.empty()) arm(waiting_.begin()->first);
  }

  // The timer belongs to the timer service of the same context, which must outlive it.
  // Deadlines in coroutine frames that the shutdown destroys still remove themselves.
  void shutdown() override { timer_.reset(); }

  std::multimap<Clock::time_point, Deadline*> waiting_;
  std::optional<asio::steady_timer> timer_;
  std::optional<Clock::time_point> armedAt_;
};

Deadline::Deadline(const asio::any_io_executor& executor, std::chrono::milliseconds limit)
    : timers_(asio::use_service<Timers>(asio::query(executor, asio::execution::context))) {
  entry_ = timers_.add(*this, executor, Clock::now() + limit);
}

Deadline::~Deadline() { stop(); }

void Deadline::expire() {
  if (stopped_) return;
  GETID_ASSERT(!registered_ && !expired_);  // taken off the timer's list first, so only once
  expired_ = true;
  if (auto abort = std::move(abort_)) abort();
}

void Deadline::stop() {
  stopped_ = true;
  abort_ = nullptr;
  if (registered_) timers_.remove(entry_);
  registered_ = false;
}

Deadline::Guard::Guard(Deadline& deadline, std::function<void()> abort)
    : deadline_(deadline), previous_(std::move(deadline.abort_)) {
  GETID_ASSERT(!deadline.stopped_);  // only a step that the deadline still bounds is guarded
  deadline_.abort_ = std::move(abort);
}

Deadline::Guard::~Guard() {
  if (!deadline_.expired_ && !deadline_.stopped_) deadline_.abort_ = std::move(previous_);
}

}  // namespace getid::device
