// The cookie jar on arbitrary Set-Cookie values from one device: Secure cookies never go out on
// plain http, cookies stay with the host that set them, and the Cookie field holds nothing that
// could split a request.
#include <chrono>

#include "cookie_jar.h"
#include "fuzz_support.h"

namespace {

using namespace getid::device;
using Clock = CookieJar::Clock;

// Stops the run if a fixed URL of this target is refused, before the result is dereferenced.
Url urlOf(std::string_view text) {
  auto url = parseUrl(text);
  FUZZ_CHECK(url.has_value());
  return *url;
}

// The pairs are views into the field, which must outlive them. "a=1; b=2" gives "a=1" and "b=2";
// an empty field gives no pairs.
std::vector<std::string_view> splitPairs(std::string_view field) {
  std::vector<std::string_view> pairs;
  while (!field.empty()) {
    const auto at = field.find("; ");
    pairs.push_back(field.substr(0, at));
    field = at == std::string_view::npos ? std::string_view() : field.substr(at + 2);
  }
  return pairs;
}

// One pass that moves on in the part at each match, so order counts: {a, c} is found in {a, b, c},
// while {c, a} stops at i = 1 and fails.
bool isSubsequence(const std::vector<std::string_view>& part,
                   const std::vector<std::string_view>& whole) {
  std::size_t i = 0;
  for (std::string_view item : whole)
    if (i < part.size() && part[i] == item) ++i;
  return i == part.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const Url kReceivers[] = {urlOf("http://10.0.0.5:28889/api/signin"),
                                   urlOf("http://fd00::1:28889/api/signin"),
                                   urlOf("http://10.0.0.5:28889/"),
                                   urlOf("http://10.0.0.5:28889/a/b/c?d=e")};
  // The first byte is split in two: its low two bits pick the receiver, its upper six the later
  // time below, 0 to 63,000 seconds on. 0x0E picks receiver 2 and 3,000 seconds.
  const Url& receiver = kReceivers[data[0] & 3];
  const Url plain = urlOf("http://" + receiver.authority + "/api/node/info");
  const Url secure = urlOf("https://" + receiver.authority + "/api/node/info");
  const Url elsewhere = urlOf("http://10.0.0.6:28889/api/node/info");
  const Clock::time_point start = Clock::time_point(std::chrono::seconds(1'700'000'000));
  const Clock::time_point later = start + std::chrono::seconds((data[0] >> 2) * 1000);

  // Both jars get the same lines at the same times, but the second has Secure appended to each, so
  // its field for plain http has to be empty whatever the line says.
  CookieJar jar, allSecure;
  std::string_view lines = getid::fuzz::asText(data + 1, size - 1);
  for (int step = 0; !lines.empty(); ++step) {
    const auto end = lines.find('\n');
    const std::string_view line = lines.substr(0, end);
    // Without the npos case, end + 1 would wrap to 0 after the last line and the loop would not
    // end.
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
    jar.store(receiver, line, start + std::chrono::seconds(step));
    allSecure.store(receiver, std::string(line) + "; Secure", start + std::chrono::seconds(step));
  }

  // Asks at the start time and again later, so that cookies can expire between the two rounds.
  for (const Clock::time_point now : {start, later}) {
    FUZZ_CHECK(allSecure.cookieField(plain, now).empty());
    FUZZ_CHECK(jar.cookieField(elsewhere, now).empty());
    const std::string field = jar.cookieField(plain, now);
    for (const char c : field) {
      const auto u = static_cast<unsigned char>(c);
      FUZZ_CHECK(u >= 0x20 && u != 0x7f);
    }
    const auto sent = splitPairs(field);
    for (std::string_view pair : sent) FUZZ_CHECK(pair.find('=') != std::string_view::npos);
    // The https field may hold Secure cookies besides, so the plain one has to be contained in it
    // in the same order, not equal to it.
    FUZZ_CHECK(isSubsequence(sent, splitPairs(jar.cookieField(secure, now))));
  }
  return 0;
}
