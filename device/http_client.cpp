#include "http_client.h"

#include "invariant.h"
#include "redirects.h"

namespace getid::device {

namespace {

// Reads a little of a redirect's body so that its connection can serve again, then lets go.
Task<void> drainAndRelease(Response& response, Deadline& deadline, ConnectionPool& pool) {
  const auto length = response.knownLength();
  if (!length || *length <= kRedirectBodyDrain) {
    std::size_t drained = 0;
    while (!response.bodyEnded() && drained < kRedirectBodyDrain) {
      auto piece = co_await response.readSome(deadline, kRedirectBodyDrain - drained);
      if (!piece) break;
      drained += piece->size();
    }
  }
  response.release(pool);
}

}  // namespace

Task<std::expected<Response, ClientError>> HttpClient::send(Step step, std::string_view address,
                                                            const OutgoingRequest& first, Deadline& deadline) {
  auto failure = [step](std::string url, std::string detail) {
    return std::unexpected(ClientError{step, ClientError::Kind::Exchange, std::move(url), std::move(detail)});
  };
  auto parsed = stepTarget(address, step);
  if (!parsed) co_return failure(stepUrl(address, step), parsed.error());
  OutgoingRequest request = first;
  request.url = std::move(*parsed);
  for (int sent = 1;; ++sent) {
    GETID_ASSERT(sent <= kMaxRequestsPerChain);
    // The store's cookies go with this request only: each one of the chain asks the store anew.
    const std::size_t ownFields = request.fields.size();
    if (auto cookies = jar_.cookieField(request.url); !cookies.empty())
      request.fields.emplace_back("Cookie", std::move(cookies));
    auto response = co_await exchange(runtime_, request, deadline);
    request.fields.resize(ownFields);
    if (!response) co_return failure(request.url.text, response.error());
    for (const auto setCookie : response->head().fieldValues("Set-Cookie"))
      jar_.store(request.url, setCookie);

    const int code = response->head().status.code;
    const auto location = response->head().field("Location");
    // An empty Location names no new place; following it would ask the same URL again.
    if (!isFollowedRedirect(code) || !location || location->empty())
      co_return std::move(*response);

    auto target = resolveLocation(request.url, *location);
    if (!target)
      co_return failure(request.url.text, "failed to parse Location header " +
                                              quoteForMessage(*location) + ": " + target.error());
    if (sent == kMaxRequestsPerChain)
      co_return failure(std::string(*location),
                        "stopped after " + std::to_string(kMaxRequestsPerChain) + " redirects");
    co_await drainAndRelease(*response, deadline, runtime_.pool());
    request = redirectedRequest(first, request, code, std::move(*target));
  }
}

}  // namespace getid::device
