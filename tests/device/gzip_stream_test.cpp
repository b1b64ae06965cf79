#include "gzip_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "node_info_decoder.h"

namespace getid::device {
namespace {

std::string gzip(std::string_view plain) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, static_cast<uLong>(plain.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Inflates `chunks` in order, then ends the body.
std::expected<std::string, std::string> inflateChunks(const std::vector<std::string_view>& chunks) {
  GzipStream stream;
  std::string out;
  for (const auto chunk : chunks)
    if (auto fed = stream.feed(chunk, out); !fed) return std::unexpected(fed.error());
  if (auto ended = stream.finish(); !ended) return std::unexpected(ended.error());
  return out;
}

TEST(GzipStream, InflatesWholeAndSplitBodies) {
  std::mt19937 random(7);
  std::string incompressible(100000, '\0');
  for (char& c : incompressible) c = static_cast<char>(random());
  struct Case {
    const char* name;
    std::string plain;
  };
  const Case cases[] = {
      {"empty member", ""},
      {"small", R"({"nodeID":"N1"})"},
      {"highly compressible", std::string(1 << 20, 'a')},  // more output than one inflate buffer
      {"incompressible", incompressible},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string packed = gzip(c.plain);
    EXPECT_EQ(inflateChunks({packed}), c.plain);
    const std::string_view view = packed;
    for (const std::size_t split : {std::size_t{1}, std::size_t{5}, std::size_t{10}, packed.size() / 2,
                                    packed.size() - 8, packed.size() - 1}) {
      SCOPED_TRACE(split);
      EXPECT_EQ(inflateChunks({view.substr(0, split), view.substr(split)}), c.plain);
    }
  }
}

TEST(GzipStream, ReportsTheEndOfTheMemberAndCutStreams) {
  const std::string packed = gzip("hello");
  GzipStream stream;
  std::string out;
  ASSERT_TRUE(stream.feed(std::string_view(packed).substr(0, packed.size() - 1), out));
  EXPECT_FALSE(stream.finished());
  EXPECT_EQ(stream.finish(), std::unexpected(std::string("unexpected EOF")));
  ASSERT_TRUE(stream.feed(std::string_view(packed).substr(packed.size() - 1), out));
  EXPECT_TRUE(stream.finished());
  EXPECT_TRUE(stream.finish());
  EXPECT_EQ(out, "hello");

  // No body at all is no cut stream: the decoder then reports "EOF" itself.
  EXPECT_EQ(inflateChunks({}), "");
}

TEST(GzipStream, DamagedDataFailsWithAReadError) {
  const std::string packed = gzip(std::string(1000, 'x') + "tail");
  std::string badCrc = packed;
  badCrc[badCrc.size() - 6] ^= 0x55;
  std::string badData = packed;
  badData[12] = static_cast<char>(0xff);
  struct Case {
    const char* name;
    std::string body;
    std::string error;
  };
  const Case cases[] = {
      {"not gzip", R"({"nodeID":"N1"})", "gzip: invalid header"},
      {"bad checksum", badCrc, "gzip: invalid checksum"},
      {"cut header", packed.substr(0, 5), "unexpected EOF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(inflateChunks({c.body}), std::unexpected(c.error));
  }
  const auto corrupt = inflateChunks({badData});
  ASSERT_FALSE(corrupt.has_value());
  EXPECT_TRUE(corrupt.error().starts_with("gzip: ")) << corrupt.error();
}

TEST(GzipStream, DamageAfterGoodDataIsReportedOnTheNextCall) {
  // The whole member and then garbage in one read: the member's bytes come out first.
  const std::string body = gzip(R"({"nodeID":"N1"})") + "garbage";
  GzipStream stream;
  std::string out;
  EXPECT_TRUE(stream.feed(body, out));
  EXPECT_EQ(out, R"({"nodeID":"N1"})");
  EXPECT_EQ(stream.feed("", out), std::unexpected(std::string("gzip: invalid header")));
  EXPECT_FALSE(stream.finish());
}

TEST(GzipStream, ConcatenatedMembersFollowEachOther) {
  EXPECT_EQ(inflateChunks({gzip("first ") + gzip("second")}), "first second");
}

// The decoder behind the inflater, as the client wires them: whatever the chunk boundaries of
// the compressed body, the decoder sees the same plain bytes and gives the same outcome.
TEST(GzipStream, DecodedNodeInfoIsTheSameWhereverTheCompressedBodyIsSplit) {
  struct Case {
    const char* name;
    std::string plain;
    std::string nodeId, oemName, error;
  };
  const Case cases[] = {
      {"node info", R"({"nodeID":"N1","osInfo":{"oemName":"X"}})", "N1", "X", ""},
      {"escapes and padding", R"({"pad":")" + std::string(300, 'p') + R"(","nodeID":"\u00e9\ud83d\ude00"})",
       "\xC3\xA9\xF0\x9F\x98\x80", "", ""},
      {"html", "<html></html>", "", "", "invalid character '<' looking for beginning of value"},
      {"cut object", R"({"nodeID":"N1")", "", "", "unexpected EOF"},
      {"empty", "", "", "", "EOF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string packed = gzip(c.plain);
    const std::string_view view = packed;
    for (std::size_t split = 0; split <= packed.size(); ++split) {
      SCOPED_TRACE(split);
      GzipStream stream;
      NodeInfoDecoder decoder;
      auto status = NodeInfoDecoder::Status::NeedMore;
      for (const auto chunk : {view.substr(0, split), view.substr(split)}) {
        std::string plain;
        ASSERT_TRUE(stream.feed(chunk, plain));
        status = decoder.feed(plain);
        if (status != NodeInfoDecoder::Status::NeedMore) break;
      }
      if (status == NodeInfoDecoder::Status::NeedMore) {
        ASSERT_TRUE(stream.finish());
        status = decoder.finish();
      }
      if (c.error.empty()) {
        ASSERT_EQ(status, NodeInfoDecoder::Status::Done) << decoder.error();
        EXPECT_EQ(decoder.result().NodeId, c.nodeId);
        EXPECT_EQ(decoder.result().OsInfo.OemName, c.oemName);
      } else {
        ASSERT_EQ(status, NodeInfoDecoder::Status::Failed);
        EXPECT_EQ(decoder.error(), c.error);
      }
    }
  }
}

}  // namespace
}  // namespace getid::device
