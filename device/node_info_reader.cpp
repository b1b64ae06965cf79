#include "node_info_reader.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "gzip_stream.h"
#include "node_info_decoder.h"

namespace getid::device {

namespace {

const std::string kTooLarge = "node information larger than 1 MiB";
// Compressed input is inflated in slices this small, so one slice cannot blow up far past the
// limit before it is checked.
constexpr std::size_t kInflateSlice = 512;

bool isGzip(const Response& response) {
  const auto encoding = response.head().field("Content-Encoding");
  return encoding && std::equal(encoding->begin(), encoding->end(), std::string_view("gzip").begin(),
                                std::string_view("gzip").end(), [](unsigned char a, char b) {
                                  return std::tolower(a) == b;
                                });
}

// The decoder's verdict on `plain`, or a failure text.
std::expected<NodeInfoDecoder::Status, std::string> decode(NodeInfoDecoder& decoder,
                                                           std::string_view plain) {
  const auto status = decoder.feed(plain);
  if (status == NodeInfoDecoder::Status::Failed) return std::unexpected(decoder.error());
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
    received += piece->size();
    if (received > kMaxNodeInfoBody) co_return std::unexpected(kTooLarge);

    if (!gzip) {
      auto decoded = decode(decoder, *piece);
      if (!decoded) co_return std::unexpected(decoded.error());
      status = *decoded;
      continue;
    }
    std::string_view compressed = *piece;
    while (!compressed.empty() && status == NodeInfoDecoder::Status::NeedMore) {
      const auto slice = compressed.substr(0, kInflateSlice);
      compressed.remove_prefix(slice.size());
      std::string plain;
      if (auto fed = gzip->feed(slice, plain); !fed) co_return std::unexpected(fed.error());
      inflated += plain.size();
      if (inflated > kMaxNodeInfoBody) co_return std::unexpected(kTooLarge);
      auto decoded = decode(decoder, plain);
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
