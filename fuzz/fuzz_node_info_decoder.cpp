// The node-information decoder on arbitrary bodies: no crash, the same outcome however the body
// is split, and stored texts that are always valid UTF-8.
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
  return 0;
}
