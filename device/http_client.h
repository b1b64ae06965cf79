#pragma once
// The per-lookup HTTP client: one cookie store, redirects followed within one time limit.
#include <expected>

#include "client_error.h"
#include "client_runtime.h"
#include "cookie_jar.h"
#include "deadline.h"
#include "http_exchange.h"
#include "request_writer.h"

namespace getid::device {

class HttpClient {
 public:
  HttpClient(ClientRuntime& runtime, CookieJar& jar) : runtime_(runtime), jar_(jar) {}

  // Sends `first`, the request of `step`, to the step's URL on `address` (its fields are the
  // chain's own; cookies come from the store) and follows redirects until a final response, all
  // within `deadline`.
  Task<std::expected<Response, ClientError>> send(Step step, std::string_view address,
                                                  const OutgoingRequest& first, Deadline& deadline);

  ClientRuntime& runtime() { return runtime_; }

 private:
  ClientRuntime& runtime_;
  CookieJar& jar_;
};

}  // namespace getid::device
