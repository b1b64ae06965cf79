#pragma once
#include <string>
#include <utility>
#include <vector>

#include "url.h"

namespace getid::device {

struct OutgoingRequest {
  std::string method;  // "POST", "GET"
  Url url;
  // Fields besides Host, User-Agent, Content-Length and Accept-Encoding (Content-Type, Cookie,
  // Referer); written sorted by name.
  std::vector<std::pair<std::string, std::string>> fields;
  std::string body;
};

// Origin form ("/api/signin") for a device, absolute form ("http://host:port/api/signin") for a
// proxy.
enum class TargetForm { Origin, Absolute };

// The request's exact bytes: request line; Host, User-Agent, Content-Length (only with a body),
// the other fields by name, Accept-Encoding last; blank line; body.
std::string writeRequest(const OutgoingRequest& request, TargetForm form);

}  // namespace getid::device
