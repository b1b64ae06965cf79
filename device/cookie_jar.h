#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "url.h"

namespace getid::device {

// RFC 6265 cookies for requests to IP hosts: host-only, path-matched, in memory.
class CookieJar {
 public:
  using Clock = std::chrono::system_clock;

  // One Set-Cookie value received from `url`.
  void store(const Url& url, std::string_view setCookie, Clock::time_point now = Clock::now());

  // The Cookie field value for a request to `url` ("a=1; b=2"), empty when none applies.
  // Secure cookies go only to https URLs.
  std::string cookieField(const Url& url, Clock::time_point now = Clock::now()) const;

 private:
  struct Cookie {
    std::string name;
    std::string value;  // as it will be sent back (quoted when needed)
    std::string host;
    std::string path;
    bool secure = false;
    bool persistent = false;
    Clock::time_point expiry;
    Clock::time_point created;
    std::uint64_t order = 0;
  };
  std::vector<Cookie> cookies_;
  std::uint64_t nextOrder_ = 0;
};

}  // namespace getid::device
