// The batch baseline: what a technician could write with libcurl's multi interface instead of
// getid-cli. Every host of an IPv4 range gets the same two requests as from our client (the
// sign-in POST, then the node information GET with the session cookie), at most JOBS hosts at
// once, and one line per host on standard output.
// Usage: getid-bench-curl-multi JOBS A.B.C.D/LEN   exit status 0 when every host answered.
#include <arpa/inet.h>
#include <curl/curl.h>

#include <boost/json.hpp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "getid_version.h"

namespace {

constexpr const char* kSigninBody = R"({"password":"870293"})";
constexpr long kSigninLimitMs = 2000;
constexpr long kNodeInfoLimitMs = 10000;

struct Range {
  std::uint32_t first = 0, count = 0;  // hosts: the network and broadcast addresses left out
};

bool parseRange(const std::string& text, Range& range) {
  const std::size_t slash = text.find('/');
  in_addr address{};
  if (slash == std::string::npos || ::inet_pton(AF_INET, text.substr(0, slash).c_str(), &address) != 1)
    return false;
  const int length = std::atoi(text.c_str() + slash + 1);
  if (length < 8 || length > 30) return false;
  const std::uint32_t size = std::uint32_t{1} << (32 - length);
  range.first = (ntohl(address.s_addr) & ~(size - 1)) + 1;
  range.count = size - 2;
  return true;
}

std::string addressText(std::uint32_t host) {
  const in_addr address{htonl(host)};
  char text[INET_ADDRSTRLEN];
  return ::inet_ntop(AF_INET, &address, text, sizeof text);
}

std::size_t appendToString(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// One concurrent lookup: its easy handle is reused host after host, as libcurl advises.
struct Slot {
  CURL* easy = nullptr;
  std::string address, base, body;
  bool signedIn = false;
};

class Batch {
 public:
  Batch(Range range, int jobs) : range_(range), slots_(static_cast<std::size_t>(jobs)) {
    multi_ = curl_multi_init();
    const std::string agent = std::string("User-Agent: ") + getid::kUserAgent;
    for (const char* field : {"Content-Type: application/json", agent.c_str(), "Accept:",
                              "Accept-Encoding: gzip"})
      signinFields_ = curl_slist_append(signinFields_, field);
    for (const char* field : {agent.c_str(), "Accept:", "Accept-Encoding: gzip"})
      infoFields_ = curl_slist_append(infoFields_, field);
    for (Slot& slot : slots_) {
      slot.easy = curl_easy_init();
      curl_easy_setopt(slot.easy, CURLOPT_PRIVATE, &slot);
      curl_easy_setopt(slot.easy, CURLOPT_NOSIGNAL, 1L);
      // Kept entries are all scanned at each lookup: a cache of thousands of hosts, each used
      // once, would cost more than the literal addresses it spares parsing.
      curl_easy_setopt(slot.easy, CURLOPT_DNS_CACHE_TIMEOUT, 0L);
      curl_easy_setopt(slot.easy, CURLOPT_COOKIEFILE, "");  // an in-memory cookie engine
      curl_easy_setopt(slot.easy, CURLOPT_WRITEFUNCTION, appendToString);
      curl_easy_setopt(slot.easy, CURLOPT_WRITEDATA, &slot.body);
    }
  }
  ~Batch() {
    for (Slot& slot : slots_) curl_easy_cleanup(slot.easy);
    curl_slist_free_all(signinFields_);
    curl_slist_free_all(infoFields_);
    curl_multi_cleanup(multi_);
  }

  bool run() {
    for (Slot& slot : slots_)
      if (!startNext(slot)) break;
    int running = 0;
    do {
      curl_multi_perform(multi_, &running);
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        Slot* slot = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &slot);
        const CURLcode result = message->data.result;
        curl_multi_remove_handle(multi_, slot->easy);
        finished(*slot, result);
      }
      if (running > 0 || added_) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
      added_ = false;
    } while (running > 0 || next_ < range_.count || pending_ > 0);
    std::fflush(stdout);
    return failures_ == 0;
  }

 private:
  bool startNext(Slot& slot) {
    if (next_ >= range_.count) return false;
    slot.address = addressText(range_.first + next_++);
    slot.base = "http://" + slot.address + ":28889";
    slot.body.clear();
    slot.signedIn = false;
    curl_easy_setopt(slot.easy, CURLOPT_COOKIELIST, "ALL");  // the previous host's session
    curl_easy_setopt(slot.easy, CURLOPT_URL, (slot.base + "/api/signin").c_str());
    curl_easy_setopt(slot.easy, CURLOPT_HTTPHEADER, signinFields_);
    curl_easy_setopt(slot.easy, CURLOPT_POSTFIELDS, kSigninBody);
    curl_easy_setopt(slot.easy, CURLOPT_TIMEOUT_MS, kSigninLimitMs);
    curl_easy_setopt(slot.easy, CURLOPT_FORBID_REUSE, 0L);
    add(slot);
    return true;
  }

  void add(Slot& slot) {
    curl_multi_add_handle(multi_, slot.easy);
    ++pending_;
    added_ = true;
  }

  void finished(Slot& slot, CURLcode result) {
    --pending_;
    long status = 0;
    curl_easy_getinfo(slot.easy, CURLINFO_RESPONSE_CODE, &status);
    const bool ok = result == CURLE_OK && status == 200;
    if (ok && !slot.signedIn) {
      slot.signedIn = true;
      slot.body.clear();
      curl_easy_setopt(slot.easy, CURLOPT_HTTPGET, 1L);
      curl_easy_setopt(slot.easy, CURLOPT_HTTPHEADER, infoFields_);
      curl_easy_setopt(slot.easy, CURLOPT_TIMEOUT_MS, kNodeInfoLimitMs);
      curl_easy_setopt(slot.easy, CURLOPT_FORBID_REUSE, 1L);
      curl_easy_setopt(slot.easy, CURLOPT_URL, (slot.base + "/api/node/info").c_str());
      add(slot);
      return;
    }
    report(slot, ok);
    startNext(slot);
  }

  void report(const Slot& slot, bool ok) {
    const boost::json::value* id = nullptr;
    const boost::json::value* oem = nullptr;
    boost::json::value info;
    if (ok) {
      boost::system::error_code ec;
      info = boost::json::parse(slot.body, ec);
      const boost::json::object* object = ec ? nullptr : info.if_object();
      id = object ? object->if_contains("nodeID") : nullptr;
      const boost::json::value* os = object ? object->if_contains("osInfo") : nullptr;
      oem = os && os->is_object() ? os->as_object().if_contains("oemName") : nullptr;
    }
    if (id && id->is_string() && oem && oem->is_string()) {
      std::printf("%s\t%s\t%s\n", slot.address.c_str(), id->as_string().c_str(), oem->as_string().c_str());
    } else {
      ++failures_;
      std::printf("%s\tfailed\n", slot.address.c_str());
    }
  }

  Range range_;
  std::vector<Slot> slots_;
  CURLM* multi_ = nullptr;
  curl_slist* signinFields_ = nullptr;
  curl_slist* infoFields_ = nullptr;
  std::uint32_t next_ = 0;
  int pending_ = 0;
  bool added_ = false;
  std::size_t failures_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Range range;
  const int jobs = argc == 3 ? std::atoi(argv[1]) : 0;
  if (jobs < 1 || !parseRange(argv[2], range)) {
    std::fprintf(stderr, "usage: getid-bench-curl-multi JOBS A.B.C.D/LEN\n");
    return 2;
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const bool allAnswered = Batch(range, jobs).run();
  curl_global_cleanup();
  return allAnswered ? 0 : 1;
}
