#include "deadline.h"

namespace getid::device {

Deadline::Deadline(const boost::asio::any_io_executor& executor, std::chrono::milliseconds limit)
    : state_(std::make_shared<State>()), timer_(executor, limit) {
  timer_.async_wait([state = state_](const boost::system::error_code& ec) {
    if (ec || state->stopped) return;
    state->expired = true;
    if (auto abort = std::move(state->abort)) abort();
  });
}

Deadline::~Deadline() { stop(); }

void Deadline::stop() {
  state_->stopped = true;
  state_->abort = nullptr;
  timer_.cancel();
}

Deadline::Guard::Guard(Deadline& deadline, std::function<void()> abort)
    : deadline_(deadline), previous_(std::move(deadline.state_->abort)) {
  deadline_.state_->abort = std::move(abort);
}

Deadline::Guard::~Guard() {
  if (!deadline_.state_->expired && !deadline_.state_->stopped)
    deadline_.state_->abort = std::move(previous_);
}

}  // namespace getid::device
