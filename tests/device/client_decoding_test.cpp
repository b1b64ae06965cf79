// The node-information body as the device sends it: JSON cases, encodings, framings, and the
// limits that keep a hostile device from filling memory.
#include "client_test_helpers.h"
#include "node_info_decoder.h"

namespace getid::test {
namespace {

using device::getId;
using Decoding = ClientTest;

// What the decoder says of a whole body: the reference for the messages the lookup must pass on.
std::string decoderMessage(std::string_view body) {
  device::NodeInfoDecoder decoder;
  // finish() tells the decoder that no more input will come, which turns an incomplete value into
  // an error. After any other status the outcome is already settled.
  if (decoder.feed(body) == device::NodeInfoDecoder::Status::NeedMore) decoder.finish();
  return decoder.error();
}

Reply nodeInfoReply(std::string body, std::vector<std::pair<std::string, std::string>> fields = {}) {
  return response("HTTP/1.1 200 OK", std::move(fields), std::move(body));
}

// Cuts the body into chunks of `piece` bytes: 16 bytes with a piece of 7 become chunks of 7, 7 and
// 2. The extension on each size line and the trailer at the end are there to be skipped by the
// client.
std::string chunked(std::string_view body, std::size_t piece) {
  std::string out;
  char size[32];
  for (std::size_t at = 0; at < body.size(); at += piece) {
    const auto part = body.substr(at, piece);
    // Chunk sizes are hexadecimal in this coding, hence %zx.
    std::snprintf(size, sizeof size, "%zx;ext=1\r\n", part.size());
    out += size;
    out.append(part).append("\r\n");
  }
  return out + "0\r\nX-Trailer: t\r\n\r\n";
}

TEST_F(Decoding, BodiesDecodeByTheJsonRules) {
  struct Case {
    const char* name;
    std::string body;
    std::string oemName, nodeId;
    // Two cases take the text from decoderMessage, so they check that the lookup passes the
    // decoder's words on unchanged; the others spell the message out.
    std::string message;  // non-empty: the lookup fails with it
  };
  const Case cases[] = {
      {"object", R"({"nodeID":"N1","osInfo":{"oemName":"X"}})", "X", "N1", ""},
      {"names in capitals", R"({"NODEID":"N1","OSINFO":{"OEMNAME":"X"}})", "X", "N1", ""},
      {"node ID alone", R"( {"nodeID":"N1"})", "", "N1", ""},
      {"null", "null", "", "", ""},
      {"trailing bytes ignored", R"({"nodeID":"N1"} <html>garbage)", "", "N1", ""},
      {"last one wins", R"({"nodeID":"N1","nodeID":"N2"})", "", "N2", ""},
      {"null keeps the field", R"({"nodeID":"N1","nodeID":null})", "", "N1", ""},
      {"number for nodeID", R"({"nodeID":42})", "", "", decoderMessage(R"({"nodeID":42})")},
      {"array", "[1]", "", "", decoderMessage("[1]")},
      {"empty", "", "", "", "EOF"},
      {"white space only", " \r\n\t", "", "", "EOF"},
      {"cut off", R"({"nodeID":"N)", "", "", "unexpected EOF"},
      {"HTML page", "<html></html>", "", "", "invalid character '<' looking for beginning of value"},
  };
  FakeDevice device(address_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The sign-in succeeds in every case, so a failure can only come from the node-information
    // reply.
    device.setScenario(byPath({{"/api/signin", signinOk()}, {"/api/node/info", nodeInfoReply(c.body)}}));

    const auto result = getId(address_);

    if (c.message.empty()) {
      ASSERT_TRUE(result) << messageOf(result);
      EXPECT_EQ(result->oemName, c.oemName);
      EXPECT_EQ(result->nodeId, c.nodeId);
    } else {
      EXPECT_EQ(messageOf(result), c.message);
    }
  }
}

TEST_F(Decoding, EncodingsAndFramingsReachTheDecoderAsPlainJson) {
  struct Case {
    const char* name;
    Reply reply;
  };
  const std::string json = kNodeInfoJson;
  Reply untilClose = response("HTTP/1.1 200 OK", {}, json, false);
  // Closing the connection is what marks the end of this body.
  untilClose.then = Reply::Then::Close;
  Reply dripped = nodeInfoReply(json);
  dripped.dripInterval = std::chrono::milliseconds(2);
  Reply gzipDripped = nodeInfoReply(tools::gzipBytes(json), {{"Content-Encoding", "gzip"}});
  // The slow sending also spreads the gzip header and trailer over many reads, so inflating has to
  // resume at any point.
  gzipDripped.dripInterval = std::chrono::milliseconds(2);
  const Case cases[] = {
      {"gzip", nodeInfoReply(tools::gzipBytes(json), {{"Content-Encoding", "gzip"}})},
      {"gzip in capitals", nodeInfoReply(tools::gzipBytes(json), {{"Content-Encoding", "GZip"}})},
      {"gzip a byte at a time", gzipDripped},
      {"other encodings pass unchanged", nodeInfoReply(json, {{"Content-Encoding", "identity"}})},
      {"br is not inflated", nodeInfoReply(json, {{"Content-Encoding", "br"}})},
      {"gzip among others is not inflated", nodeInfoReply(json, {{"Content-Encoding", "gzip, br"}})},
      {"chunked", response("HTTP/1.1 200 OK", {{"Transfer-Encoding", "chunked"}}, chunked(json, 7), false)},
      {"chunked gzip", response("HTTP/1.1 200 OK", {{"Transfer-Encoding", "chunked"}, {"Content-Encoding", "gzip"}},
                                chunked(tools::gzipBytes(json), 5), false)},
      {"until the device closes", untilClose},
      {"a byte at a time", dripped},
  };
  FakeDevice device(address_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device.setScenario(byPath({{"/api/signin", signinOk()}, {"/api/node/info", c.reply}}));

    const auto result = getId(address_);

    ASSERT_TRUE(result) << messageOf(result);
    // Each case carries the same JSON, whatever its encoding or framing, so one pair of expected
    // values serves them all.
    EXPECT_EQ(result->oemName, "X");
    EXPECT_EQ(result->nodeId, "N1");
  }
}

TEST_F(Decoding, ReadingStopsAtTheEndOfTheValue) {
  // The device promises more than it sends and keeps the connection open: only a client that
  // stops at the closing brace finishes before its time limit.
  Reply promisesMore = response("HTTP/1.1 200 OK", {{"Content-Length", "100000"}}, kNodeInfoJson, false);
  Reply endless = response("HTTP/1.1 200 OK", {}, kNodeInfoJson, false);
  // Always returns another block, so this body has no end that a client could wait for.
  endless.more = [] { return std::optional<std::string>(std::string(4096, 'x')); };
  FakeDevice device(address_);
  for (const Reply& reply : {promisesMore, endless}) {
    device.setScenario(byPath({{"/api/signin", signinOk()}, {"/api/node/info", reply}}));
    device::GetIdOptions options;
    // A client waiting for the rest of the body would be held until this limit, past the 3 seconds
    // allowed below.
    options.nodeInfoLimit = std::chrono::seconds(5);
    const auto start = Clock::now();

    const auto result = getId(address_, options);

    ASSERT_TRUE(result) << messageOf(result);
    EXPECT_EQ(result->nodeId, "N1");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
  }
}

TEST_F(Decoding, BytesAfterAValueWithinTheLimitDoNotCount) {
  // The value ends just before 1 MiB; what follows arrives in the same reads (and, gzipped, in
  // the same inflated slices) but is never needed.
  const std::string id(1'048'000, 'n');
  // The value takes 11 + 1,048,000 + 2 = 1,048,013 bytes, 563 short of 1 MiB. The 262,144 spaces
  // push the whole body over it, so a limit applied to the body instead of the value would fail
  // this lookup.
  const std::string body = R"({"nodeID":")" + id + R"("})" + std::string(256 * 1024, ' ');
  const Reply replies[] = {
      nodeInfoReply(body),
      nodeInfoReply(tools::gzipBytes(body), {{"Content-Encoding", "gzip"}}),
  };
  FakeDevice device(address_);
  for (const auto& reply : replies) {
    device.setScenario(byPath({{"/api/signin", signinOk()}, {"/api/node/info", reply}}));

    const auto result = getId(address_);

    ASSERT_TRUE(result) << messageOf(result);
    // Compares the whole ID, so a value cut short near the limit would be noticed.
    EXPECT_EQ(result->nodeId, id);
  }
}

TEST_F(Decoding, OversizedBodiesFailWithoutBeingHeld) {
  struct Case {
    const char* name;
    Reply reply;
  };
  // Valid JSON that only ends after 2 MiB: as sent, and squeezed by gzip into a few KiB.
  const std::string padded = std::string(2u << 20, ' ') + kNodeInfoJson;
  // Here the excess lies inside the value: the string itself grows past the limit, whereas the
  // padded body above has only white space to skip.
  const std::string longName = R"({"nodeID":")" + std::string(2u << 20, 'n') + R"("})";
  Reply endlessWhiteSpace = response("HTTP/1.1 200 OK", {}, "", false);
  // Sixteen of these blocks make 1 MiB. No value ever begins, so nothing but the limit can stop
  // the reading short of a timeout.
  endlessWhiteSpace.more = [] { return std::optional<std::string>(std::string(64 * 1024, ' ')); };
  const Case cases[] = {
      {"white space before the value", nodeInfoReply(padded)},
      {"a long string", nodeInfoReply(longName)},
      {"without end", endlessWhiteSpace},
      {"gzip bomb", nodeInfoReply(tools::gzipBytes(padded), {{"Content-Encoding", "gzip"}})},
  };
  FakeDevice device(address_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device.setScenario(byPath({{"/api/signin", signinOk()}, {"/api/node/info", c.reply}}));
    // The same message for the gzip case shows that inflated bytes are counted, since the
    // compressed body is far below the limit.
    EXPECT_EQ(messageOf(getId(address_)), "node information larger than 1 MiB");
  }
}

}  // namespace
}  // namespace getid::test
