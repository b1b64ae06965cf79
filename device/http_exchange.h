#pragma once
// One request and its response on one connection, pooled or new.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "body_framing.h"
#include "chunked_decoder.h"
#include "client_runtime.h"
#include "deadline.h"
#include "request_writer.h"
#include "response_head.h"
#include "transport.h"

namespace getid::device {

inline constexpr const char* kDeadlineAwaitingHead =
    "deadline exceeded (time limit of the client exceeded while awaiting response headers)";
inline constexpr const char* kDeadlineReadingBody =
    "deadline exceeded (time limit of the client exceeded while reading the response body)";

// A response whose head has arrived; the body is read from the connection only on demand.
class Response {
 public:
  Response(Url url, ResponseHead head, BodyFraming framing, bool reusable,
           std::shared_ptr<Connection> connection, std::string bodyStart);
  ~Response();  // closes the connection when it was not released
  Response(Response&&) noexcept = default;
  Response& operator=(Response&&) noexcept = default;

  const Url& url() const { return url_; }  // of the request that received it
  const ResponseHead& head() const { return head_; }
  // The body's length when the head gives it (0 for none), else nullopt.
  std::optional<std::uint64_t> knownLength() const;

  // The next piece of the body, at most `maxBytes` (chunked framing undone, content encoding
  // kept); empty once the body has ended. Failure: the read error's text (the deadline's, when
  // it expired meanwhile).
  Task<std::expected<std::string, std::string>> readSome(Deadline& deadline,
                                                         std::size_t maxBytes = std::string::npos);
  bool bodyEnded() const { return ended_; }

  // Returns the connection to the pool when the body was read to its end (or was empty) and the
  // device keeps it open; closes it otherwise.
  void release(ConnectionPool& pool);
  // Closes the connection now, read to its end or not.
  void close();

 private:
  // Takes body bytes from `raw` into `out` (at most `maxBytes`); returns what is left of `raw`.
  std::expected<std::string_view, std::string> consume(std::string_view raw, std::string& out,
                                                       std::size_t maxBytes);

  Url url_;
  ResponseHead head_;
  BodyFraming framing_;
  bool reusable_;
  bool closeAnnounced_;   // the head says the device closes after it
  bool overrun_ = false;  // bytes arrived that are not this body's
  std::shared_ptr<Connection> connection_;
  std::string pending_;  // body bytes that arrived with the head
  std::uint64_t remaining_ = 0;
  ChunkedDecoder chunked_;
  bool ended_ = false;
};

// Sends `request` and reads the final response's head (interim 1xx ones skipped) within
// `deadline`. A request that fails because the device had closed a pooled connection is sent
// once more on a new one: always when nothing of it was written, and for GET also when it was.
// Failure: the cause (kDeadlineAwaitingHead once the deadline has expired).
Task<std::expected<Response, std::string>> exchange(ClientRuntime& runtime,
                                                    const OutgoingRequest& request,
                                                    Deadline& deadline);

}  // namespace getid::device
