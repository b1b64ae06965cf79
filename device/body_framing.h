#pragma once
#include <cstdint>
#include <expected>
#include <string>

#include "response_head.h"

namespace getid::device {

// How a response's body is delimited (RFC 9112 section 6.3, for replies to GET and POST).
struct BodyFraming {
  enum class Kind { Empty, Length, Chunked, UntilClose } kind = Kind::Empty;
  std::uint64_t length = 0;  // for Length
};

// Failure: the cause, for a Content-Length that is not one decimal number.
std::expected<BodyFraming, std::string> bodyFraming(const ResponseHead& head);

// Whether the device lets the connection serve another request after this reply: HTTP/1.1
// without "Connection: close", or HTTP/1.0 with "Connection: keep-alive".
bool allowsReuse(const ResponseHead& head, std::string_view statusLine);

}  // namespace getid::device
