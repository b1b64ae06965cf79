#pragma once
// The per-lookup HTTP client: one cookie store, redirects followed within one time limit.
#include <expected>

#include "client_runtime.h"
#include "cookie_jar.h"
#include "deadline.h"
#include "error.h"
#include "http_exchange.h"
#include "request_writer.h"

namespace getid::device {

class HttpClient {
 public:
  HttpClient(ClientRuntime& runtime, CookieJar& jar) : runtime_(runtime), jar_(jar) {}

  // Sends `first` (its fields are the chain's own; cookies come from the store) and follows
  // redirects until a final response, all within `deadline`. Failure: the whole message,
  // e.g. `Post "http://10.0.0.5:28889/api/signin": EOF`.
  Task<std::expected<Response, Error>> send(const OutgoingRequest& first, Deadline& deadline);

  ClientRuntime& runtime() { return runtime_; }

 private:
  ClientRuntime& runtime_;
  CookieJar& jar_;
};

// "Post" for POST, "Get" for GET: the method word of the client's messages.
std::string methodWord(std::string_view method);

}  // namespace getid::device
