#include "node_client.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/this_coro.hpp>
#include <exception>
#include <future>

#include "client_runtime.h"
#include "cookie_jar.h"
#include "deadline.h"
#include "http_client.h"
#include "node_info_reader.h"
#include "preferences.h"
#include "signin_body.h"
#include "storage.h"

namespace getid::device {

namespace {

using LookupResult = std::expected<DeviceIdentity, ClientError>;

std::unexpected<ClientError> replyFailure(Step step, std::string detail) {
  return std::unexpected(ClientError{step, ClientError::Kind::Reply, {}, std::move(detail)});
}

Task<LookupResult> lookup(ClientRuntime& runtime, std::string address, std::string password,
                          GetIdOptions options) {
  const auto executor = co_await boost::asio::this_coro::executor;
  CookieJar jar;
  HttpClient client(runtime, jar);

  {
    OutgoingRequest signin{"POST", {}, {{"Content-Type", "application/json"}}, signinBody(password)};
    Deadline limit(executor, options.signinLimit);
    auto response = co_await client.send(Step::Signin, address, signin, limit);
    if (!response) co_return std::unexpected(response.error());
    limit.stop();
    // The sign-in body is never read: only an empty one leaves the connection for reuse.
    response->release(runtime.pool());
    if (response->head().status.code != 200) co_return replyFailure(Step::Signin, response->head().status.text);
  }

  const OutgoingRequest nodeInfo{"GET", {}, {}, {}};
  Deadline limit(executor, options.nodeInfoLimit);
  auto response = co_await client.send(Step::NodeInfo, address, nodeInfo, limit);
  if (!response) co_return std::unexpected(response.error());
  // The lookup's last use of the connection.
  auto finish = [&] { options.keepConnection ? response->release(runtime.pool()) : response->close(); };
  if (response->head().status.code != 200) {
    finish();
    co_return replyFailure(Step::NodeInfo, response->head().status.text);
  }
  auto decoded = co_await readNodeInfo(*response, limit);
  const bool timedOut = limit.expired();
  limit.stop();
  finish();
  if (!decoded) {
    // A read cut short by the bound reports it in the time-out form; a value that was complete
    // when the bound passed still counts.
    if (timedOut)
      co_return std::unexpected(
          ClientError{Step::NodeInfo, ClientError::Kind::Exchange, response->url().text, kDeadlineReadingBody});
    co_return replyFailure(Step::NodeInfo, decoded.error());
  }
  co_return DeviceIdentity{decoded->OsInfo.OemName, decoded->NodeId};
}

// Read at each call: the user may have edited the preferences since the last lookup.
std::string passwordFor(const GetIdOptions& options) {
  return options.password ? *options.password : readSigninPassword(preferencesFile());
}

void spawnLookup(ClientRuntime& runtime, std::string address, const GetIdOptions& options,
                 std::function<void(GetIdResult)> done) {
  boost::asio::co_spawn(
      runtime.io(), lookup(runtime, std::move(address), passwordFor(options), options),
      [done = std::move(done)](std::exception_ptr failure, LookupResult result) {
        if (failure) return done(std::unexpected(Error{"internal error of the device client"}));
        if (!result) return done(std::unexpected(clientErrorMessage(result.error())));
        done(std::move(*result));
      });
}

}  // namespace

void asyncGetId(std::string address, GetIdOptions options, std::function<void(GetIdResult)> done) {
  auto& runtime = ClientRuntime::instance();
  runtime.startThread();
  spawnLookup(runtime, std::move(address), options, std::move(done));
}

GetIdResult getId(std::string_view address, const GetIdOptions& options) {
  auto& runtime = ClientRuntime::instance();
  std::optional<GetIdResult> outcome;
  const bool ranHere = runtime.runOnCaller(
      [&] {
        spawnLookup(runtime, std::string(address), options, [&](GetIdResult result) {
          outcome = std::move(result);
          // The loop stops with this lookup: what it left idle in the pool is settled now.
          runtime.pool().settleNow();
        });
      },
      [&] { return outcome.has_value(); });
  if (ranHere) return std::move(*outcome);

  // Another thread carries the loop: the lookup runs there.
  std::promise<GetIdResult> promise;
  auto future = promise.get_future();
  asyncGetId(std::string(address), options,
             [&promise](GetIdResult result) { promise.set_value(std::move(result)); });
  return future.get();
}

}  // namespace getid::device
