#include "http_exchange.h"

#include <algorithm>
#include <boost/asio/this_coro.hpp>

#include "dialer.h"
#include "head_reader.h"
#include "invariant.h"
#include "proxy_tunnel.h"
#include "route.h"

namespace getid::device {

namespace asio = boost::asio;

namespace {

constexpr std::chrono::seconds kHandshakeLimit{10};

bool isInterim(int statusCode) { return statusCode >= 100 && statusCode < 200 && statusCode != 101; }

bool closedByPeer(const ErrorCode& ec) {
  return ec == asio::error::eof || ec == asio::error::connection_reset ||
         ec == asio::error::broken_pipe || ec == asio::error::connection_aborted;
}

Task<std::expected<std::shared_ptr<Connection>, std::string>> open(ClientRuntime& runtime,
                                                                   const Route& route,
                                                                   const Url& url,
                                                                   Deadline& deadline) {
  // Refused before any connection is made: a build without TLS has nothing to offer the server.
  TlsModule* const tls = route.tls ? runtime.tls() : nullptr;
  if (route.tls && !tls)
    co_return std::unexpected(std::string("https is not supported by this build (it has no TLS)"));
  auto dialed = co_await dial(route.host, route.port, deadline);
  if (!dialed) co_return std::unexpected(dialed.error());
  std::shared_ptr<Connection> connection = *dialed;
  connection->poolKey = route.poolKey;
  if (!route.tunnel && !route.tls) co_return connection;

  Deadline handshakeLimit(co_await asio::this_coro::executor, kHandshakeLimit);
  auto closeIt = [connection] { connection->close(); };
  Deadline::Guard overall(deadline, closeIt);
  Deadline::Guard ownLimit(handshakeLimit, closeIt);
  if (route.tunnel) {
    if (auto tunnel = co_await openTunnel(*connection, route.authority); !tunnel)
      co_return std::unexpected(tunnel.error());
  }
  if (!route.tls) co_return connection;
  auto started = co_await connection->startTls(*tls, url.host);
  if (handshakeLimit.expired())
    co_return std::unexpected("tls handshake: no answer within " +
                              std::to_string(kHandshakeLimit.count()) + " seconds");
  if (!started) co_return std::unexpected(started.error());
  co_return connection;
}

// The response that `received` begins on `connection`. Interim responses (100 Continue, 103 Early
// Hints) come before the final one; 101 would switch protocols and stands as final. Failure:
// the cause, empty when the deadline expired meanwhile.
Task<std::expected<Response, std::string>> finalResponse(const Url& url, std::shared_ptr<Connection> connection,
                                                         HeadBytes received, Deadline& deadline) {
  auto head = parseResponseHead(received.head);
  while (head && isInterim(head->status.code)) {
    auto next = co_await readHead(*connection, std::move(received.rest));
    if (!next) {
      connection->close();
      co_return std::unexpected(next.error().cause);
    }
    if (deadline.expired()) co_return std::unexpected(std::string());
    received = std::move(*next);
    head = parseResponseHead(received.head);
  }
  if (!head) co_return std::unexpected(head.error());
  auto framing = bodyFraming(*head);
  if (!framing) co_return std::unexpected(framing.error());
  const std::string_view statusLine = std::string_view(received.head).substr(0, received.head.find('\n'));
  const bool reusable = allowsReuse(*head, statusLine);
  co_return Response(url, std::move(*head), *framing, reusable, std::move(connection), std::move(received.rest));
}

}  // namespace

Response::Response(Url url, ResponseHead head, BodyFraming framing, bool reusable,
                   std::shared_ptr<Connection> connection, std::string bodyStart)
    : url_(std::move(url)),
      head_(std::move(head)),
      framing_(framing),
      reusable_(reusable && framing.kind != BodyFraming::Kind::UntilClose),
      closeAnnounced_(!reusable),
      connection_(std::move(connection)),
      pending_(std::move(bodyStart)),
      remaining_(framing.length),
      ended_(framing.kind == BodyFraming::Kind::Empty) {
  // Bytes beyond an empty body are not ours to read as the next response.
  if (ended_ && !pending_.empty()) {
    reusable_ = false;
    overrun_ = true;
  }
}

Response::~Response() { close(); }

std::optional<std::uint64_t> Response::knownLength() const {
  switch (framing_.kind) {
    case BodyFraming::Kind::Empty: return 0;
    case BodyFraming::Kind::Length: return framing_.length;
    default: return std::nullopt;
  }
}

std::expected<std::string_view, std::string> Response::consume(std::string_view raw,
                                                               std::string& out,
                                                               std::size_t maxBytes) {
  std::size_t used = 0;
  if (framing_.kind == BodyFraming::Kind::Length) {
    used = static_cast<std::size_t>(std::min<std::uint64_t>({remaining_, raw.size(), maxBytes}));
    GETID_ASSERT(used <= remaining_);  // the count of the body's bytes never goes below zero
    out.append(raw.substr(0, used));
    remaining_ -= used;
    ended_ = remaining_ == 0;
  } else if (framing_.kind == BodyFraming::Kind::Chunked) {
    auto fed = chunked_.feed(raw, out, maxBytes);
    if (!fed) {
      reusable_ = false;
      overrun_ = true;
      return std::unexpected(fed.error());
    }
    used = *fed;
    GETID_ASSERT(used <= raw.size());
    ended_ = chunked_.done();
  } else {
    used = std::min(raw.size(), maxBytes);
    out.append(raw.substr(0, used));
  }
  raw.remove_prefix(used);
  // Bytes after the end of the body would be taken for the next response.
  if (ended_ && !raw.empty()) {
    reusable_ = false;
    overrun_ = true;
  }
  return raw;
}

Task<std::expected<std::string, std::string>> Response::readSome(Deadline& deadline,
                                                                 std::size_t maxBytes) {
  std::string out;
  if (deadline.expired()) co_return std::unexpected(std::string(kDeadlineReadingBody));
  while (out.empty() && !ended_ && maxBytes > 0) {
    if (!pending_.empty()) {
      const std::string raw = std::exchange(pending_, {});
      auto rest = consume(raw, out, maxBytes);
      if (!rest) co_return std::unexpected(rest.error());
      if (!ended_) pending_ = *rest;
      continue;
    }
    if (!connection_) co_return std::unexpected(std::string("body already released"));
    std::size_t want = Connection::kReadPiece;
    if (framing_.kind == BodyFraming::Kind::Length)
      want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, want));
    ErrorCode ec;
    std::string_view piece;
    {
      Deadline::Guard guard(deadline, [connection = connection_] { connection->close(); });
      std::tie(ec, piece) = co_await connection_->readPiece(want);
    }
    if (deadline.expired()) co_return std::unexpected(std::string(kDeadlineReadingBody));
    if (ec == asio::error::eof && framing_.kind == BodyFraming::Kind::UntilClose) {
      ended_ = true;
      connection_->markPeerClosing();
      break;
    }
    if (ec) {
      reusable_ = false;
      co_return std::unexpected(ec == asio::error::eof ? std::string("unexpected EOF")
                                                       : "read: " + causeOf(ec));
    }
    auto rest = consume(piece, out, maxBytes);
    if (!rest) co_return std::unexpected(rest.error());
    if (!ended_) pending_ = *rest;
  }
  GETID_ASSERT(out.size() <= maxBytes);
  co_return out;
}

void Response::release(ConnectionPool& pool) {
  if (!connection_) return;
  if (!ended_ || !reusable_ || !connection_->socket().is_open()) return close();
  auto connection = std::move(connection_);
  connection->reused = false;
  pool.put(std::move(connection));
}

void Response::close() {
  if (!connection_) return;
  auto connection = std::move(connection_);
  if (ended_ && closeAnnounced_ && !overrun_) connection->markPeerClosing();
  connection->close();
}

Task<std::expected<Response, std::string>> exchange(ClientRuntime& runtime,
                                                    const OutgoingRequest& request,
                                                    Deadline& deadline) {
  const Route route = routeFor(request.url, runtime.proxies());
  const std::string bytes = writeRequest(request, route.form);
  const bool replayable = request.body.empty() && request.method == "GET";
  auto failed = [&deadline](std::string cause) -> std::expected<Response, std::string> {
    return std::unexpected(deadline.expired() ? std::string(kDeadlineAwaitingHead) : cause);
  };
  if (!route.unusable.empty()) co_return failed(route.unusable);

  for (int attempt = 0;; ++attempt) {
    if (deadline.expired()) co_return failed("");
    std::shared_ptr<Connection> connection;
    if (attempt == 0) connection = runtime.pool().take(route.poolKey);
    if (!connection) {
      auto opened = co_await open(runtime, route, request.url, deadline);
      if (!opened) co_return failed(opened.error());
      connection = *opened;
    }
    const bool retryAllowed = connection->reused && attempt == 0;

    Deadline::Guard guard(deadline, [connection] { connection->close(); });
    auto [writeError, written] = co_await connection->write(asio::buffer(bytes));
    if (writeError) {
      connection->close();
      if (retryAllowed && !deadline.expired() && closedByPeer(writeError) &&
          (written == 0 || replayable))
        continue;
      co_return failed("write: " + causeOf(writeError));
    }
    // The head is read only once the whole request is on its way.
    GETID_ASSERT(written == bytes.size());

    auto received = co_await readHead(*connection);
    if (!received) {
      connection->close();
      const HeadFailure& failure = received.error();
      if (retryAllowed && !deadline.expired() && replayable && failure.nothingReceived &&
          closedByPeer(failure.error))
        continue;
      co_return failed(failure.cause);
    }
    if (deadline.expired()) co_return failed("");
    auto response = co_await finalResponse(request.url, std::move(connection), std::move(*received), deadline);
    if (!response) co_return failed(response.error());
    co_return std::move(*response);
  }
}

}  // namespace getid::device
