// The node-information decoder on arbitrary bodies: no crash, the same outcome however the body
// is split, stored texts that are always valid UTF-8, and the same verdict on the syntax and the
// depth of the first value as an independent JSON parser (Boost.JSON, header-only).
#include <boost/json/src.hpp>

#include "fuzz_support.h"
#include "node_info_decoder.h"

namespace {

using getid::device::NodeInfoDecoder;
using Status = NodeInfoDecoder::Status;

struct Outcome {
  Status status;
  std::string nodeId, oemName, error;
};

template <typename Chunks>
Outcome decode(const Chunks& chunks) {
  NodeInfoDecoder decoder;
  Status status = Status::NeedMore;
  for (std::string_view chunk : chunks) {
    status = decoder.feed(chunk);
    if (status != Status::NeedMore) break;
  }
  if (status == Status::NeedMore) status = decoder.finish();
  FUZZ_CHECK(status != Status::NeedMore);
  if (status == Status::Done)
    return {status, decoder.result().NodeId, decoder.result().OsInfo.OemName, ""};
  FUZZ_CHECK(!decoder.error().empty());
  return {status, "", "", decoder.error()};
}

bool isSyntaxMessage(const std::string& message) {
  return message.starts_with("invalid character ") || message == "EOF" || message == "unexpected EOF";
}

enum class Verdict { Valid, Invalid, TooDeep, NotComparable };

// The decoder's nesting limit: 10,000 arrays and objects inside each other pass, one more fails.
// Boost.JSON counts its max_depth the same way.
constexpr std::size_t kMaxDepth = 10000;

// Whether the input starts with one complete, valid JSON value (trailing bytes ignored), and if
// not, whether the nesting limit or the syntax broke first. Both parsers read from the start, so
// whichever of the two faults comes first in the text decides, in both.
Verdict referenceVerdict(std::string_view body) {
  // Boost 1.81 refuses lone surrogate escapes, which the decoder replaces by U+FFFD.
  if (body.find("\\u") != std::string_view::npos) return Verdict::NotComparable;
  boost::json::parse_options options;
  options.max_depth = kMaxDepth;
  options.allow_invalid_utf8 = true;  // the decoder replaces invalid UTF-8 too
  boost::json::stream_parser parser({}, options);
  boost::json::error_code ec;
  parser.write_some(body.data(), body.size(), ec);
  if (!ec && !parser.done()) parser.finish(ec);
  if (!ec) return Verdict::Valid;
  using boost::json::error;
  if (ec == error::too_deep) return Verdict::TooDeep;
  return ec == error::syntax || ec == error::incomplete || ec == error::expected_hex_digit
             ? Verdict::Invalid
             : Verdict::NotComparable;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = getid::fuzz::splitInput(data, size);
  const std::string_view whole[] = {input.payload};
  const Outcome once = decode(whole);
  const Outcome split = decode(input.chunks);

  FUZZ_CHECK(once.status == split.status);
  FUZZ_CHECK(once.nodeId == split.nodeId);
  FUZZ_CHECK(once.oemName == split.oemName);
  FUZZ_CHECK(once.error == split.error);
  if (once.status == Status::Done) {
    FUZZ_CHECK(getid::fuzz::isValidUtf8(once.nodeId));
    FUZZ_CHECK(getid::fuzz::isValidUtf8(once.oemName));
  }

  // Nothing is stored from a value that is not valid JSON or nests too deep; a valid one within
  // the limit fails only by its kinds.
  const Verdict reference = referenceVerdict(input.payload);
  const bool syntaxFailure = once.status == Status::Failed && isSyntaxMessage(once.error);
  const bool depthFailure = once.status == Status::Failed && once.error == "exceeded max depth";
  if (reference == Verdict::Valid) FUZZ_CHECK(!syntaxFailure && !depthFailure);
  if (reference == Verdict::Invalid) FUZZ_CHECK(syntaxFailure);
  if (reference == Verdict::TooDeep) FUZZ_CHECK(depthFailure);
  return 0;
}
