// Decoding a 64 KiB node-information body: our streaming decoder against Boost.JSON parsing the
// same bytes into a value and reading the same two members.
// The ratios come from a paired run: bodies decoded by the two alternate, in random order within
// each pair, each timed on its own (the thread's CPU time). Separate benchmarks meet different
// moments of a shared machine, and this one's speed moves by half from one moment to the next.
#include <boost/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "node_info_decoder.h"
#include "ratio_table.h"
#include "steady_heap.h"

namespace {

using getid::device::NodeInfoDecoder;

constexpr std::size_t kBodySize = 64 * 1024;
constexpr std::size_t kPieceSize = 4096;  // what one socket read typically hands the client
const std::string kNodeId = "5f3c9a0e7b21d846";

// A node-information reply as a device with many interfaces might send it: nested objects and
// arrays, numbers of every form, escapes, non-ASCII text; the two members we need at either end.
std::string nodeInfoBody() {
  std::string body = R"({"nodeID":")" + kNodeId + R"(","uptime":8640012,"interfaces":[)";
  for (int i = 0; body.size() < kBodySize - 512; ++i) {
    if (i > 0) body += ',';
    const std::string n = std::to_string(i);
    body += R"({"name":"eth)" + n + R"(","mac":"02:42:ac:11:00:)" + std::to_string(10 + i % 90) +
            R"(","ipv4":["10.)" + std::to_string(i % 250) + R"(.0.1/24"],"mtu":1500,"up":)" +
            (i % 3 ? "true" : "false") + R"(,"rx":{"bytes":)" + std::to_string(123456789LL * (i + 1)) +
            R"(,"errors":0,"rate":-1.25e-3},"note":"Uplink \"A\" \u00e9t\u00e9 \\ port ✓","vlan":null})";
  }
  body += R"(],"osInfo":{"oemName":"Tolvane","osVersion":"4.19.0","build":"r)";
  // Pad the last string so the body is exactly 64 KiB.
  const std::string tail = R"("}})";
  body.append(kBodySize - body.size() - tail.size(), 'x');
  body += tail;
  return body;
}

const std::string& body() {
  static const std::string bytes = nodeInfoBody();
  return bytes;
}

bool decodedByOurs(std::string_view bytes, std::size_t pieceSize) {
  NodeInfoDecoder decoder;
  NodeInfoDecoder::Status status = NodeInfoDecoder::Status::NeedMore;
  for (std::size_t at = 0; at < bytes.size() && status == NodeInfoDecoder::Status::NeedMore;
       at += pieceSize)
    status = decoder.feed(bytes.substr(at, pieceSize));
  if (status == NodeInfoDecoder::Status::NeedMore) status = decoder.finish();
  return status == NodeInfoDecoder::Status::Done && decoder.result().NodeId == kNodeId &&
         decoder.result().OsInfo.OemName == "Tolvane";
}

// Parsed as Boost.JSON is meant to be used at speed: a reused parser, a monotonic arena per value.
bool decodedByBoost(boost::json::stream_parser& parser, std::string_view bytes,
                    std::size_t pieceSize) {
  unsigned char arena[4096];
  boost::json::monotonic_resource resource(arena, sizeof arena);
  parser.reset(&resource);
  boost::system::error_code ec;
  for (std::size_t at = 0; at < bytes.size() && !ec; at += pieceSize)
    parser.write(bytes.substr(at, pieceSize), ec);
  if (!ec) parser.finish(ec);
  if (ec) return false;
  const boost::json::value value = parser.release();
  const boost::json::object* object = value.if_object();
  if (!object) return false;
  const boost::json::value* nodeId = object->if_contains("nodeID");
  const boost::json::value* osInfo = object->if_contains("osInfo");
  const boost::json::value* oemName =
      osInfo && osInfo->is_object() ? osInfo->as_object().if_contains("oemName") : nullptr;
  return nodeId && nodeId->is_string() && nodeId->as_string() == kNodeId && oemName &&
         oemName->is_string() && oemName->as_string() == "Tolvane";
}

void ours(benchmark::State& state, std::size_t pieceSize) {
  for (auto _ : state)
    if (!decodedByOurs(body(), pieceSize)) return state.SkipWithError("not decoded");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body().size()));
}

void boostJson(benchmark::State& state, std::size_t pieceSize) {
  boost::json::stream_parser parser;
  for (auto _ : state)
    if (!decodedByBoost(parser, body(), pieceSize)) return state.SkipWithError("not decoded");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body().size()));
}

// Each iteration is one body decoded by each; the counters are the medians of their times.
void paired(benchmark::State& state, std::size_t pieceSize) {
  boost::json::stream_parser parser;
  std::vector<double> oursSeconds, boostSeconds;
  auto timed = [](std::vector<double>& seconds, auto&& decode) {
    const double start = getid::bench::threadCpuSeconds();
    const bool ok = decode();
    seconds.push_back(getid::bench::threadCpuSeconds() - start);
    return ok;
  };
  auto runOurs = [&] { return timed(oursSeconds, [&] { return decodedByOurs(body(), pieceSize); }); };
  auto runBoost = [&] {
    return timed(boostSeconds, [&] { return decodedByBoost(parser, body(), pieceSize); });
  };
  if (!getid::bench::runInPairs(state, runOurs, runBoost)) return state.SkipWithError("not decoded");
  state.counters["ours_s"] = getid::bench::median(oursSeconds);
  state.counters["boost_json_s"] = getid::bench::median(boostSeconds);
}

}  // namespace

int main(int argc, char** argv) {
  getid::bench::keepFreedMemoryInProcess();
  struct Split {
    const char* name;
    std::size_t pieceSize;
  };
  const Split splits[] = {{"whole", kBodySize}, {"4KiB_pieces", kPieceSize}};
  for (const Split& split : splits) {
    const std::string base = std::string("decode_64KiB/") + split.name;
    benchmark::RegisterBenchmark((base + "/ours").c_str(), ours, split.pieceSize)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((base + "/boost_json").c_str(), boostJson, split.pieceSize)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((base + "/paired").c_str(), paired, split.pieceSize)
        ->Unit(benchmark::kMicrosecond);
  }

  getid::bench::RunRecorder recorder;
  getid::bench::runBenchmarks(argc, argv, recorder);
  const auto throughput = [&](const std::string& name, const char* side) -> std::optional<double> {
    const std::optional<double> seconds = recorder.counter(name, side);
    if (!seconds || *seconds <= 0) return std::nullopt;
    return static_cast<double>(body().size()) / *seconds;
  };
  for (const Split& split : splits) {
    const std::string paired = std::string("decode_64KiB/") + split.name + "/paired";
    getid::bench::printRatio(
        std::string("decoder 64 KiB, ") + split.name + " (ours / Boost.JSON, throughput)",
        throughput(paired, "ours_s"), throughput(paired, "boost_json_s"),
        getid::bench::Unit::BytesPerSecond, getid::bench::atLeast(1.25));
  }
}
