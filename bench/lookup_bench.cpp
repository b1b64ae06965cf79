// One lookup from scratch against the fake device on loopback (sign-in, then node information
// with the session cookie): our client against libcurl doing the same two requests in the same
// process with a fresh easy handle and an empty cookie engine each time.
//   pool warm:       the device keeps connections open; our pool and libcurl's shared
//                    connection cache both reuse them across lookups.
//   new connection:  the device answers "Connection: close" and closes, so each request of
//                    both clients opens a connection of its own.
// The ratios come from a paired run: lookups of the two clients alternate, in random order
// within each pair, and each is timed on its own (wall and thread CPU time). On a shared machine
// both then meet the same slow moments, which separate benchmarks of a few seconds each do not.
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <boost/json.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "fake_device.h"
#include "node_client.h"
#include "ratio_table.h"

namespace {

using getid::tools::FakeDevice;

const std::string kNodeId = "5f3c9a0e7b21d846";
const std::string kPassword = "870293";

// Loopback addresses of this process alone, so that a test run at the same time cannot answer.
std::string ownLoopback(int index) {
  const unsigned pid = static_cast<unsigned>(::getpid());
  return "127." + std::to_string(200 + 20 * index + ((pid >> 16) & 15)) + "." +
         std::to_string((pid >> 8) & 255) + "." + std::to_string(pid & 255);
}

getid::tools::Scenario closingAfterEachReply(getid::tools::Scenario inner) {
  return [inner = std::move(inner)](const getid::tools::RecordedRequest& request) {
    getid::tools::Reply reply = inner(request);
    reply.bytes.insert(reply.bytes.find("\r\n") + 2, "Connection: close\r\n");
    reply.then = getid::tools::Reply::Then::Close;
    return reply;
  };
}

// Shows that both clients made as many connections: reuse or not is the device's choice.
void countConnections(benchmark::State& state, const FakeDevice& device, std::size_t before) {
  state.counters["connections_per_lookup"] = benchmark::Counter(
      static_cast<double>(device.connectionsAccepted() - before), benchmark::Counter::kAvgIterations);
}

void ours(benchmark::State& state, const FakeDevice* device) {
  const std::string address = device->address();
  const std::size_t before = device->connectionsAccepted();
  getid::device::GetIdOptions options;
  options.password = kPassword;
  for (auto _ : state) {
    const getid::device::GetIdResult result = getid::device::getId(address, options);
    if (!result) return state.SkipWithError(result.error().message.c_str());
    if (result->nodeId != kNodeId) return state.SkipWithError("wrong node ID");
  }
  countConnections(state, *device, before);
}

std::size_t appendToString(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

struct CurlEasyFree {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool performedWith200(CURL* easy) {
  long status = 0;
  return curl_easy_perform(easy) == CURLE_OK &&
         curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
}

// What a lookup with libcurl takes: the same requests, limits and cookie handling, and the reply
// parsed into the same two members.
bool curlLookup(const std::string& base, CURLSH* share, std::string& nodeId) {
  const std::unique_ptr<CURL, CurlEasyFree> easy(curl_easy_init());
  const std::unique_ptr<curl_slist, CurlListFree> jsonType(
      curl_slist_append(nullptr, "Content-Type: application/json"));
  std::string body;
  const std::string signin = R"({"password":")" + kPassword + R"("})";
  curl_easy_setopt(easy.get(), CURLOPT_SHARE, share);
  // As a program with threads must set it: no signal handlers installed around each transfer.
  curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_COOKIEFILE, "");  // an empty in-memory cookie engine
  curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, 2000L);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, appendToString);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(easy.get(), CURLOPT_URL, (base + "/api/signin").c_str());
  curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, jsonType.get());
  curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, signin.c_str());
  if (!performedWith200(easy.get())) return false;

  body.clear();
  curl_easy_setopt(easy.get(), CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, 10000L);
  curl_easy_setopt(easy.get(), CURLOPT_URL, (base + "/api/node/info").c_str());
  if (!performedWith200(easy.get())) return false;

  boost::system::error_code ec;
  const boost::json::value info = boost::json::parse(body, ec);
  const boost::json::object* object = ec ? nullptr : info.if_object();
  const boost::json::value* id = object ? object->if_contains("nodeID") : nullptr;
  const boost::json::value* os = object ? object->if_contains("osInfo") : nullptr;
  if (!id || !id->is_string() || !os || !os->is_object() ||
      !os->as_object().if_contains("oemName"))
    return false;
  nodeId = id->as_string();
  return true;
}

struct CurlShareFree {
  void operator()(CURLSH* share) const { curl_share_cleanup(share); }
};

void libcurl(benchmark::State& state, const FakeDevice* device) {
  const std::size_t before = device->connectionsAccepted();
  // Connections outlive the easy handles, as our pool outlives each lookup.
  const std::unique_ptr<CURLSH, CurlShareFree> share(curl_share_init());
  curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  const std::string base = device->baseUrl();
  std::string nodeId;
  for (auto _ : state) {
    if (!curlLookup(base, share.get(), nodeId)) return state.SkipWithError("libcurl lookup failed");
    if (nodeId != kNodeId) return state.SkipWithError("wrong node ID");
  }
  countConnections(state, *device, before);
}

// Each iteration is one lookup of each client; the counters are the medians over all of them
// (the CPU time is the calling thread's: both clients do all their work there).
void paired(benchmark::State& state, const FakeDevice* device) {
  const std::string address = device->address();
  const std::string base = device->baseUrl();
  getid::device::GetIdOptions options;
  options.password = kPassword;
  const std::unique_ptr<CURLSH, CurlShareFree> share(curl_share_init());
  curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  std::vector<double> oursWall, oursCpu, curlWall, curlCpu;
  std::string nodeId;
  auto timed = [](std::vector<double>& wall, std::vector<double>& cpu, auto&& lookup) {
    const double cpuStart = getid::bench::threadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = lookup();
    wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    cpu.push_back(getid::bench::threadCpuSeconds() - cpuStart);
    return ok;
  };
  auto runOurs = [&] {
    return timed(oursWall, oursCpu, [&] {
      const auto result = getid::device::getId(address, options);
      return result && result->nodeId == kNodeId;
    });
  };
  auto runCurl = [&] {
    return timed(curlWall, curlCpu,
                 [&] { return curlLookup(base, share.get(), nodeId) && nodeId == kNodeId; });
  };
  if (!getid::bench::runInPairs(state, runOurs, runCurl)) return state.SkipWithError("a lookup failed");
  state.counters["ours_wall"] = getid::bench::median(oursWall);
  state.counters["ours_cpu"] = getid::bench::median(oursCpu);
  state.counters["libcurl_wall"] = getid::bench::median(curlWall);
  state.counters["libcurl_cpu"] = getid::bench::median(curlCpu);
}

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  FakeDevice keepingConnections(ownLoopback(0));
  keepingConnections.setScenario(getid::tools::standardDevice(kNodeId, "X", kPassword));
  FakeDevice closingConnections(ownLoopback(1));
  closingConnections.setScenario(
      closingAfterEachReply(getid::tools::standardDevice(kNodeId, "X", kPassword)));

  struct Case {
    const char* name;
    const FakeDevice* device;
  };
  const Case cases[] = {{"pool_warm", &keepingConnections},
                        {"new_connection", &closingConnections}};
  for (const Case& c : cases) {
    const std::string base = std::string("lookup/") + c.name;
    benchmark::RegisterBenchmark((base + "/ours").c_str(), ours, c.device)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((base + "/libcurl").c_str(), libcurl, c.device)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((base + "/paired").c_str(), paired, c.device)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
  }

  getid::bench::RunRecorder recorder;
  getid::bench::runBenchmarks(argc, argv, recorder);
  for (const Case& c : cases) {
    const std::string base = std::string("lookup/") + c.name;
    const std::string paired = base + "/paired";
    getid::bench::printRatio(std::string("lookup, ") + c.name + ", wall (getId / libcurl)",
                             recorder.counter(paired, "ours_wall"),
                             recorder.counter(paired, "libcurl_wall"), getid::bench::Unit::Seconds,
                             getid::bench::atMost(0.95));
    getid::bench::printRatio(std::string("lookup, ") + c.name + ", CPU (getId / libcurl)",
                             recorder.counter(paired, "ours_cpu"),
                             recorder.counter(paired, "libcurl_cpu"), getid::bench::Unit::Seconds,
                             getid::bench::atMost(0.95));
  }
  curl_global_cleanup();
}
