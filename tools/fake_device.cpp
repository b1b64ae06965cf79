// The fake device's server: one io_context thread, one Session per accepted connection.
// Every wait (delay, drip, silence, endless bodies) is an async operation, so a slow connection
// never holds up another and stopping the io_context ends all of them at once.
#include "fake_device.h"

#include <algorithm>
#include <boost/asio.hpp>
#if GETID_FAKE_DEVICE_TLS
#include <boost/asio/ssl.hpp>
#endif
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace getid::tools {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t kMaxHead = 1 << 20;       // a longer request head closes the connection
constexpr std::size_t kMaxBody = 64u << 20;     // as does a larger Content-Length
constexpr std::size_t kReadChunk = 16 * 1024;

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Where the head ends (just past its blank line), accepting bare LF line ends as well.
std::optional<std::size_t> headEnd(std::string_view data) {
  for (std::size_t i = data.find('\n'); i != std::string_view::npos; i = data.find('\n', i + 1)) {
    if (i + 1 < data.size() && data[i + 1] == '\n') return i + 2;
    if (i + 2 < data.size() && data[i + 1] == '\r' && data[i + 2] == '\n') return i + 3;
  }
  return std::nullopt;
}

// Fills method, target, version and fields from a complete head; lenient about blanks.
void parseHead(std::string_view head, RecordedRequest& request) {
  bool first = true;
  while (!head.empty()) {
    const auto eol = head.find('\n');
    std::string_view line = head.substr(0, eol);
    head = eol == std::string_view::npos ? std::string_view{} : head.substr(eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    if (first) {
      first = false;
      const auto a = line.find(' ');
      const auto b = line.rfind(' ');
      request.method = std::string(line.substr(0, a));
      if (a != std::string_view::npos) {
        if (b > a) {
          request.target = std::string(trim(line.substr(a + 1, b - a - 1)));
          request.version = std::string(line.substr(b + 1));
        } else {
          request.target = std::string(line.substr(a + 1));
        }
      }
      continue;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) {
      request.fields.emplace_back(std::string(trim(line)), std::string());
    } else {
      request.fields.emplace_back(std::string(trim(line.substr(0, colon))),
                                  std::string(trim(line.substr(colon + 1))));
    }
  }
}

std::size_t contentLength(const RecordedRequest& request) {
  const auto value = request.field("Content-Length");
  if (!value) return 0;
  std::size_t n = 0;
  const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), n);
  if (ec != std::errc{} || end != value->data() + value->size()) return 0;
  return n;
}

bool asksToClose(const RecordedRequest& request) {
  const auto value = request.field("Connection");
  return value && equalsIgnoreCase(trim(*value), "close");
}

// The pauses of replies (delays, drips), kept off Asio's timers: on Windows an io_context that
// has ever had a timer runs a timer thread, and under wine joining that thread in the
// io_context's shutdown at times waited without end. One thread of its own hands each
// continuation to the io_context when its time has come.
class Pauses {
 public:
  explicit Pauses(asio::io_context& io) : io_(io) {}
  ~Pauses() { stop(); }
  Pauses(const Pauses&) = delete;
  Pauses& operator=(const Pauses&) = delete;

  // Runs `then` on the io_context's thread once `duration` has passed.
  void after(std::chrono::milliseconds duration, std::function<void()> then) {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    due_.emplace(std::chrono::steady_clock::now() + duration, std::move(then));
    changed_.notify_one();
  }

  // Ends the thread; continuations still waiting are dropped.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      changed_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
    due_.clear();
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (due_.empty()) {
        changed_.wait(lock);
      } else if (const auto first = due_.begin(); std::chrono::steady_clock::now() < first->first) {
        changed_.wait_until(lock, first->first);
      } else {
        asio::post(io_, std::move(first->second));
        due_.erase(first);
      }
    }
  }

  asio::io_context& io_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> due_;
  std::thread thread_;
};

}  // namespace

std::optional<std::string_view> RecordedRequest::field(std::string_view name) const {
  for (const auto& [key, value] : fields)
    if (equalsIgnoreCase(key, name)) return std::string_view(value);
  return std::nullopt;
}

struct FakeDevice::Impl {
  std::string address;
  unsigned short port = 0;
#if GETID_FAKE_DEVICE_TLS
  std::optional<asio::ssl::context> tls;  // before io: SSL streams may outlive it in shutdown
#else
  std::optional<int> tls;  // built without OpenSSL: never set, plain HTTP only
#endif
  asio::io_context io;
  tcp::acceptor acceptor{io};
  Pauses pauses{io};
  std::thread thread;

  mutable std::mutex mutex;
  mutable std::condition_variable arrived;
  Scenario scenario;
  std::function<void(const RecordedRequest&)> log;
  std::vector<RecordedRequest> requests;
  std::vector<std::string> errors;
  std::size_t accepted = 0;

  void accept();
  int countConnection() {
    std::lock_guard lock(mutex);
    return static_cast<int>(accepted++);
  }
  // Records the request and asks the scenario for its reply; nullopt when the scenario threw.
  std::optional<Reply> handle(const RecordedRequest& request) {
    Scenario current;
    std::function<void(const RecordedRequest&)> logger;
    {
      std::lock_guard lock(mutex);
      requests.push_back(request);
      current = scenario;
      logger = log;
    }
    arrived.notify_all();
    try {
      if (logger) logger(request);
      return current ? current(request) : Reply{};
    } catch (const std::exception& e) {
      recordError(e.what());
    } catch (...) {
      recordError("unknown exception");
    }
    return std::nullopt;
  }
  void recordError(std::string what) {
    std::lock_guard lock(mutex);
    errors.push_back(std::move(what));
  }
};

namespace {

// One accepted connection: reads requests one after another and plays each reply.
template <class Stream>
class Session : public std::enable_shared_from_this<Session<Stream>> {
 public:
  Session(FakeDevice::Impl& device, Stream stream, int index)
      : device_(device), stream_(std::move(stream)), index_(index) {}

  void start() {
    if constexpr (std::is_same_v<Stream, tcp::socket>) {
      next();
    } else {
#if GETID_FAKE_DEVICE_TLS
      stream_.async_handshake(asio::ssl::stream_base::server,
                              [self = this->shared_from_this()](boost::system::error_code ec) {
                                if (!ec) self->next();
                              });
#endif
    }
  }

 private:
  auto& socket() { return stream_.lowest_layer(); }

  // Handles a complete request if the buffer holds one, else reads more.
  void next() {
    while (!pending_.empty() && (pending_.front() == '\r' || pending_.front() == '\n'))
      pending_.erase(0, 1);  // blank lines between requests are not part of either
    if (const auto end = headEnd(pending_)) {
      if (*end > kMaxHead) return cut();
      RecordedRequest request;
      parseHead(std::string_view(pending_).substr(0, *end), request);
      const std::size_t length = contentLength(request);
      if (length > kMaxBody) return cut();
      if (pending_.size() >= *end + length) {
        request.raw = pending_.substr(0, *end + length);
        request.body = pending_.substr(*end, length);
        request.connection = index_;
        pending_.erase(0, *end + length);
        return respond(request);
      }
    } else if (pending_.size() > kMaxHead) {
      return cut();
    }
    read(&Session::next);
  }

  void read(void (Session::*then)()) {
    auto buffer = std::make_shared<std::string>(kReadChunk, '\0');
    stream_.async_read_some(asio::buffer(*buffer), [self = this->shared_from_this(), buffer, then](
                                                       boost::system::error_code ec, std::size_t n) {
      if (ec) return self->cut();
      self->pending_.append(buffer->data(), n);
      ((*self).*then)();
    });
  }

  void respond(const RecordedRequest& request) {
    auto reply = device_.handle(request);
    if (!reply) return reset();
    if (reply->silent) return discard();
    reply_ = std::move(*reply);
    if (asksToClose(request) && reply_.then == Reply::Then::KeepOpen) reply_.then = Reply::Then::Close;
    out_ = std::move(reply_.bytes);
    sent_ = 0;
    if (reply_.delay.count() > 0) {
      wait(reply_.delay, &Session::send);
    } else {
      send();
    }
  }

  void wait(std::chrono::milliseconds duration, void (Session::*then)()) {
    device_.pauses.after(duration, [self = this->shared_from_this(), then] { ((*self).*then)(); });
  }

  // Writes what is left of out_ (one byte when dripping), then asks `more` for the next chunk.
  void send() {
    if (sent_ < out_.size()) {
      const bool drip = reply_.dripInterval.count() > 0;
      const std::size_t n = drip ? 1 : out_.size() - sent_;
      asio::async_write(stream_, asio::buffer(out_.data() + sent_, n),
                        [self = this->shared_from_this(), drip](boost::system::error_code ec,
                                                                std::size_t written) {
                          if (ec) return self->cut();
                          self->sent_ += written;
                          if (drip && self->sent_ < self->out_.size()) {
                            self->wait(self->reply_.dripInterval, &Session::send);
                          } else if (drip && self->reply_.more) {
                            self->wait(self->reply_.dripInterval, &Session::pollMore);
                          } else {
                            self->pollMore();
                          }
                        });
      return;
    }
    pollMore();
  }

  void pollMore() {
    if (!reply_.more) return finish();
    std::optional<std::string> chunk;
    try {
      chunk = reply_.more();
    } catch (const std::exception& e) {
      device_.recordError(e.what());
      return reset();
    } catch (...) {
      device_.recordError("unknown exception");
      return reset();
    }
    if (!chunk) return finish();
    out_ = std::move(*chunk);
    sent_ = 0;
    // Through the io_context, so a run of empty chunks cannot keep the thread from stopping.
    asio::post(device_.io, [self = this->shared_from_this()] { self->send(); });
  }

  void finish() {
    switch (reply_.then) {
      case Reply::Then::KeepOpen:
        reply_ = Reply{};
        out_.clear();
        return next();
      case Reply::Then::Close:
        return closeGracefully();
      case Reply::Then::Reset:
        return reset();
    }
  }

  // FIN, then drain until the peer closes: closing with unread input would send RST instead.
  void closeGracefully() {
    boost::system::error_code ignored;
    if constexpr (!std::is_same_v<Stream, tcp::socket>) {
      // No close_notify: a device that just drops the TCP connection is what is being modelled.
    }
    socket().shutdown(tcp::socket::shutdown_send, ignored);
    discard();
  }

  // Reads and ignores everything until the peer closes or the device stops.
  void discard() {
    pending_.clear();
    read(&Session::discardMore);
  }
  void discardMore() { discard(); }

  void reset() {
    boost::system::error_code ignored;
    socket().set_option(asio::socket_base::linger(true, 0), ignored);
    socket().close(ignored);
  }

  void cut() {
    boost::system::error_code ignored;
    socket().close(ignored);
  }

  FakeDevice::Impl& device_;
  Stream stream_;
  int index_;
  std::string pending_;
  Reply reply_;
  std::string out_;
  std::size_t sent_ = 0;
};

}  // namespace

void FakeDevice::Impl::accept() {
  acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
    if (!ec) {
      const int index = countConnection();
#if GETID_FAKE_DEVICE_TLS
      if (tls) {
        using TlsStream = asio::ssl::stream<tcp::socket>;
        std::make_shared<Session<TlsStream>>(*this, TlsStream(std::move(socket), *tls), index)->start();
        return accept();
      }
#endif
      std::make_shared<Session<tcp::socket>>(*this, std::move(socket), index)->start();
    }
    accept();
  });
}

FakeDevice::FakeDevice(std::string address, unsigned short port, std::optional<TlsFiles> tls)
    : impl_(std::make_shared<Impl>()) {
  Impl& d = *impl_;
  d.address = std::move(address);
  d.scenario = standardDevice("N1", "X");
  const std::string where = d.address + " port " + std::to_string(port);
  boost::system::error_code ec;
  const auto ip = asio::ip::make_address(d.address, ec);
  if (ec) throw std::runtime_error("fake device: bad address " + d.address + ": " + ec.message());
  if (tls) {
#if GETID_FAKE_DEVICE_TLS
    d.tls.emplace(asio::ssl::context::tls_server);
    d.tls->use_certificate_chain_file(tls->certificateChainPem, ec);
    if (ec) throw std::runtime_error("fake device: certificate " + tls->certificateChainPem + ": " + ec.message());
    d.tls->use_private_key_file(tls->privateKeyPem, asio::ssl::context::pem, ec);
    if (ec) throw std::runtime_error("fake device: private key " + tls->privateKeyPem + ": " + ec.message());
#else
    throw std::runtime_error("fake device: TLS mode needs a build with OpenSSL");
#endif
  }
  const tcp::endpoint endpoint(ip, port);
  auto fail = [&](const char* step) {
    throw std::runtime_error(std::string("fake device: cannot ") + step + " " + where + ": " + ec.message());
  };
  if (d.acceptor.open(endpoint.protocol(), ec)) fail("open a socket for");
  d.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (ip.is_v6()) d.acceptor.set_option(asio::ip::v6_only(true), ec);
  if (d.acceptor.bind(endpoint, ec)) fail("bind to");
  if (d.acceptor.listen(asio::socket_base::max_listen_connections, ec)) fail("listen on");
  d.port = d.acceptor.local_endpoint().port();
  d.accept();
  d.thread = std::thread([&io = d.io] { io.run(); });
}

FakeDevice::~FakeDevice() {
  impl_->io.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  impl_->pauses.stop();
  // Destroying the io_context destroys the pending handlers and with them every connection.
}

void FakeDevice::setScenario(Scenario scenario) {
  std::lock_guard lock(impl_->mutex);
  impl_->scenario = std::move(scenario);
}

void FakeDevice::setRequestLog(std::function<void(const RecordedRequest&)> log) {
  std::lock_guard lock(impl_->mutex);
  impl_->log = std::move(log);
}

std::vector<RecordedRequest> FakeDevice::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

std::vector<std::string> FakeDevice::scenarioErrors() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->errors;
}

std::size_t FakeDevice::connectionsAccepted() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->accepted;
}

void FakeDevice::waitForRequests(std::size_t n, std::chrono::milliseconds limit) const {
  std::unique_lock lock(impl_->mutex);
  impl_->arrived.wait_for(lock, limit, [&] { return impl_->requests.size() >= n; });
}

const std::string& FakeDevice::address() const { return impl_->address; }
unsigned short FakeDevice::port() const { return impl_->port; }

std::string FakeDevice::baseUrl() const {
  return std::string(impl_->tls ? "https://" : "http://") + impl_->address + ":" +
         std::to_string(impl_->port);
}

}  // namespace getid::tools
