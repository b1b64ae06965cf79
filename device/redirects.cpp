#include "redirects.h"

namespace getid::device {

bool isFollowedRedirect(int statusCode) {
  switch (statusCode) {
    case 301: case 302: case 303: case 307: case 308: return true;
    default: return false;
  }
}

namespace {

// The URL without its userinfo, which a Referer must not carry (RFC 9110, section 10.1.3).
std::string refererFor(const Url& url) {
  std::string text = url.text;
  if (!url.userinfo.empty()) text.erase(url.scheme.size() + 3, url.userinfo.size() + 1);
  return text;
}

}  // namespace

OutgoingRequest redirectedRequest(const OutgoingRequest& first, const OutgoingRequest& previous,
                                  int statusCode, Url target) {
  OutgoingRequest next;
  const bool keepsMethod = statusCode == 307 || statusCode == 308;
  next.method = keepsMethod || previous.method == "GET" || previous.method == "HEAD"
                    ? previous.method
                    : "GET";
  if (keepsMethod) next.body = previous.body;
  next.fields = first.fields;
  if (!(previous.url.scheme == "https" && target.scheme == "http"))
    next.fields.emplace_back("Referer", refererFor(previous.url));
  next.url = std::move(target);
  return next;
}

}  // namespace getid::device
