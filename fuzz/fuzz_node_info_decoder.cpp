// The node-information decoder on arbitrary bodies: no crash, the same outcome however the body
// is split, stored texts that are always valid UTF-8, and the same verdict on the syntax of the
// first value as an independent JSON parser (Boost.JSON, header-only).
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

enum class Verdict { Valid, Invalid, NotComparable };

// Whether the input starts with one complete, valid JSON value (trailing bytes ignored).
Verdict referenceVerdict(std::string_view body) {
  // Boost 1.81 refuses lone surrogate escapes, which the decoder replaces by U+FFFD.
  if (body.find("\\u") != std::string_view::npos) return Verdict::NotComparable;
  boost::json::parse_options options;
  options.max_depth = 1'000'000;
  options.allow_invalid_utf8 = true;  // the decoder replaces invalid UTF-8 too
  boost::json::stream_parser parser({}, options);
  boost::json::error_code ec;
  parser.write_some(body.data(), body.size(), ec);
  if (!ec && !parser.done()) parser.finish(ec);
  if (!ec) return Verdict::Valid;
  using boost::json::error;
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

  // Nothing is stored from a value that is not valid JSON; a valid one fails only by its kinds
  // or its depth.
  const Verdict reference = referenceVerdict(input.payload);
  const bool syntaxFailure = once.status == Status::Failed && isSyntaxMessage(once.error);
  if (reference == Verdict::Valid) FUZZ_CHECK(!syntaxFailure);
  if (reference == Verdict::Invalid) FUZZ_CHECK(syntaxFailure);
  return 0;
}
