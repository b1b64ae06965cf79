#include "node_info_reader.h"

#include <algorithm>
#include <optional>

#include "ascii.h"
#include "gzip_stream.h"
#include "invariant.h"
#include "node_info_decoder.h"

namespace getid::device {

namespace {

const std::string kTooLarge = "node information larger than 1 MiB";
// Compressed input is inflated in slices this small, so one slice cannot blow up far past the
// limit before it is checked.
constexpr std::size_t kInflateSlice = 512;

bool isGzip(const Response& response) {
  const auto encoding = response.head().field("Content-Encoding");
  return encoding && equalsIgnoringAsciiCase(*encoding, "gzip");
}

// Feeds `plain` to the decoder within what is left of the limit (`used` counts what it has had).
// Only a value that needs bytes beyond the limit is too large; bytes after it never count.
std::expected<NodeInfoDecoder::Status, std::string> decodeWithin(NodeInfoDecoder& decoder,
                                                                 std::string_view plain,
                                                                 std::size_t& used) {
  GETID_ASSERT(used <= kMaxNodeInfoBody);  // the decoder never has had more than the limit
  const std::size_t room = kMaxNodeInfoBody - used;
  const auto status = decoder.feed(plain.substr(0, room));
  used += std::min(plain.size(), room);
  if (status == NodeInfoDecoder::Status::Failed) return std::unexpected(decoder.error());
  if (status == NodeInfoDecoder::Status::NeedMore && plain.size() > room)
    return std::unexpected(kTooLarge);
  return status;
}

}  // namespace

Task<std::expected<NodeInfo, std::string>> readNodeInfo(Response& response, Deadline& deadline) {
  NodeInfoDecoder decoder;
  std::optional<GzipStream> gzip;
  if (isGzip(response)) gzip.emplace();
  std::size_t received = 0;
  std::size_t inflated = 0;

  auto status = NodeInfoDecoder::Status::NeedMore;
  while (status == NodeInfoDecoder::Status::NeedMore) {
    auto piece = co_await response.readSome(deadline);
    if (!piece) co_return std::unexpected(piece.error());
    if (piece->empty()) break;  // the body has ended

    if (!gzip) {
      auto decoded = decodeWithin(decoder, *piece, received);
      if (!decoded) co_return std::unexpected(decoded.error());
      status = *decoded;
      continue;
    }
    std::string_view compressed = *piece;
    while (!compressed.empty() && status == NodeInfoDecoder::Status::NeedMore) {
      if (received == kMaxNodeInfoBody) co_return std::unexpected(kTooLarge);
      const auto slice = compressed.substr(0, std::min(kInflateSlice, kMaxNodeInfoBody - received));
      compressed.remove_prefix(slice.size());
      received += slice.size();
      GETID_ASSERT(received <= kMaxNodeInfoBody);
      std::string plain;
      if (auto fed = gzip->feed(slice, plain); !fed) co_return std::unexpected(fed.error());
      auto decoded = decodeWithin(decoder, plain, inflated);
      if (!decoded) co_return std::unexpected(decoded.error());
      status = *decoded;
    }
  }

  if (status == NodeInfoDecoder::Status::NeedMore) {
    if (gzip) {
      if (auto ended = gzip->finish(); !ended) co_return std::unexpected(ended.error());
    }
    status = decoder.finish();
  }
  if (status != NodeInfoDecoder::Status::Done) co_return std::unexpected(decoder.error());
  co_return decoder.result();
}

}  // namespace getid::device
