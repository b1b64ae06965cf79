// The gzip stream feeding the node-information decoder, as the client wires them. Two kinds of
// input: raw bytes taken as a (mostly damaged) gzip body, and bytes that are compressed here
// first, which must come back out unchanged however the compressed body is split.
#include <zlib.h>

#include "fuzz_support.h"
#include "gzip_stream.h"
#include "node_info_decoder.h"

namespace {

using getid::device::GzipStream;
using getid::device::NodeInfoDecoder;

// Inflated bytes kept per input: a small body can claim a huge output.
constexpr std::size_t kMaxInflated = 8u << 20;

std::string gzip(std::string_view plain) {
  z_stream z{};
  FUZZ_CHECK(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK);
  std::string out(deflateBound(&z, plain.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  FUZZ_CHECK(deflate(&z, Z_FINISH) == Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Cuts `bytes` as `chunks` is cut, cycling its lengths.
std::vector<std::string_view> cutLike(std::string_view bytes,
                                      const std::vector<std::string_view>& chunks) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  for (std::size_t i = 0; at < bytes.size(); ++i) {
    const std::size_t length = chunks.empty() ? bytes.size() : chunks[i % chunks.size()].size();
    out.push_back(bytes.substr(at, length));
    at += length;
  }
  return out;
}

struct Inflated {
  std::string plain;
  bool failed = false;
};

Inflated inflateAll(const std::vector<std::string_view>& chunks, NodeInfoDecoder& decoder) {
  GzipStream stream;
  Inflated result;
  NodeInfoDecoder::Status status = NodeInfoDecoder::Status::NeedMore;
  for (std::string_view chunk : chunks) {
    std::string out;
    if (!stream.feed(chunk, out)) result.failed = true;
    if (status == NodeInfoDecoder::Status::NeedMore) status = decoder.feed(out);
    result.plain += out;
    if (result.failed || result.plain.size() > kMaxInflated) return result;
  }
  if (auto end = stream.finish(); !end) {
    FUZZ_CHECK(!end.error().empty());
    result.failed = true;
  }
  if (status == NodeInfoDecoder::Status::NeedMore) status = decoder.finish();
  FUZZ_CHECK(status != NodeInfoDecoder::Status::NeedMore);
  if (status == NodeInfoDecoder::Status::Done) {
    FUZZ_CHECK(getid::fuzz::isValidUtf8(decoder.result().NodeId));
    FUZZ_CHECK(getid::fuzz::isValidUtf8(decoder.result().OsInfo.OemName));
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = getid::fuzz::splitInput(data, size);
  if (size == 0) return 0;
  if (data[0] & 0x80) {
    // A body compressed by a sound encoder inflates to exactly what went in.
    const std::string compressed = gzip(input.payload);
    NodeInfoDecoder decoder;
    const Inflated inflated = inflateAll(cutLike(compressed, input.chunks), decoder);
    FUZZ_CHECK(!inflated.failed);
    FUZZ_CHECK(inflated.plain == input.payload);
  } else {
    NodeInfoDecoder decoder;
    inflateAll(input.chunks, decoder);
  }
  return 0;
}
