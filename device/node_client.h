#pragma once
// The device node client: signs in to a device's console API and reads its node ID.
#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "error.h"

namespace getid::device {

struct DeviceIdentity {
  std::string oemName;
  std::string nodeId;
};

using GetIdResult = std::expected<DeviceIdentity, Error>;

struct GetIdOptions {
  // The sign-in password; when unset, signinPassword is read from the preferences file at the
  // start of the call.
  std::optional<std::string> password;
  std::chrono::milliseconds signinLimit{2000};    // the whole sign-in chain
  std::chrono::milliseconds nodeInfoLimit{10000}; // the node-information exchange
  // Whether the connection stays in the pool for a later lookup of the same device. A batch that
  // looks each device up once closes it at the end instead, sparing the keep-alive set-up, the
  // idle watch and a descriptor held until the pool pushes it out.
  bool keepConnection = true;
};

// Blocks until the exchange has ended. `address` is a checked private address, used unchanged.
// Runs on the calling thread unless the client's own thread carries lookups (asyncGetId started
// it) or another blocking call runs at the same time; then it waits for the client's thread.
GetIdResult getId(std::string_view address, const GetIdOptions& options = {});

// Starts a lookup on the client's own event loop and returns at once; `done` runs once, on the
// client's thread, when the exchange has ended (or on the thread of a blocking getId that was
// running the client's work at the time). Lookups started together run concurrently, each with
// its own cookie store and time limits, sharing the connection pool. `done` must not throw and
// must not wait for another lookup (it runs on the thread that carries them).
void asyncGetId(std::string address, GetIdOptions options, std::function<void(GetIdResult)> done);

// asyncGetId with the options bound, as the front ends take it (tests pass their own): starts a
// lookup and returns; `done` runs exactly once, on any thread (possibly inside the call itself).
using LookupStarter = std::function<void(std::string address, std::function<void(GetIdResult)> done)>;

}  // namespace getid::device
