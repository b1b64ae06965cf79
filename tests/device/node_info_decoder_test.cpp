#include "node_info_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace getid::device {
namespace {

using Status = NodeInfoDecoder::Status;

struct Outcome {
  Status status = Status::NeedMore;
  std::string oemName, nodeId, error;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "{status " << static_cast<int>(o.status) << ", oem \"" << o.oemName << "\", id \""
            << o.nodeId << "\", error \"" << o.error << "\"}";
}

// Feeds `body` in the given pieces, then ends it, as the client does.
Outcome decodeChunks(const std::vector<std::string_view>& chunks) {
  NodeInfoDecoder decoder;
  Status status = Status::NeedMore;
  for (const auto chunk : chunks) {
    status = decoder.feed(chunk);
    if (status != Status::NeedMore) break;
  }
  if (status == Status::NeedMore) status = decoder.finish();
  Outcome o{status, {}, {}, {}};
  if (status == Status::Done) {
    o.oemName = decoder.result().OsInfo.OemName;
    o.nodeId = decoder.result().NodeId;
  } else {
    o.error = decoder.error();
  }
  return o;
}

Outcome decode(std::string_view body) { return decodeChunks({body}); }

Outcome done(std::string oem, std::string id) { return {Status::Done, std::move(oem), std::move(id), {}}; }
Outcome failed(std::string error) { return {Status::Failed, {}, {}, std::move(error)}; }

struct Case {
  const char* name;
  std::string body;
  Outcome expected;
};

const std::vector<Case>& decodingCases() {
  static const std::vector<Case> cases = {
      {"both members", R"({"nodeID":"N1","osInfo":{"oemName":"X"}})", done("X", "N1")},
      {"white space everywhere", " \t\r\n{ \"nodeID\" : \"N1\" , \"osInfo\" : { \"oemName\" : \"X\" } } ",
       done("X", "N1")},
      {"capitals", R"({"NODEID":"N1","OSINFO":{"OEMNAME":"X"}})", done("X", "N1")},
      {"mixed case", R"({"NodeId":"N1","OsInfo":{"OemName":"X"}})", done("X", "N1")},
      {"long s folds to s", "{\"o\xC5\xBFinfo\":{\"oemname\":\"X\"}}", done("X", "")},
      {"dotted capital I does not fold to i", "{\"NODE\xC4\xB0" "D\":\"N1\"}", done("", "")},
      {"escaped member name", R"({"\u006eodeID":"N1"})", done("", "N1")},
      {"nodeID alone", R"({"nodeID":"N1"})", done("", "N1")},
      {"null body", "null", done("", "")},
      {"empty object", "{}", done("", "")},
      {"trailing garbage", R"({"nodeID":"N1"}<html>)", done("", "N1")},
      {"second value after", R"({"nodeID":"N1"} {"nodeID":"N2"})", done("", "N1")},
      {"null after value", "null x", done("", "")},
      {"repeated member last wins", R"({"nodeID":"N1","nodeID":"N2"})", done("", "N2")},
      {"repeated in other case", R"({"nodeID":"N1","NODEID":"N2"})", done("", "N2")},
      {"null leaves field", R"({"nodeID":"N1","nodeID":null})", done("", "N1")},
      {"second osInfo merges", R"({"osInfo":{"oemName":"X"},"osInfo":{"other":1}})", done("X", "")},
      {"second osInfo overrides its members", R"({"osInfo":{"oemName":"X"},"osInfo":{"oemName":"Y"}})",
       done("Y", "")},
      {"osInfo null", R"({"osInfo":{"oemName":"X"},"osInfo":null})", done("X", "")},
      {"unknown members skipped", R"({"a":[1,{"b":[true,false,null]}],"nodeID":"N1","c":{"nodeID":"no"}})",
       done("", "N1")},
      {"nested nodeID is not ours", R"({"osInfo":{"nodeID":"no","oemName":"X"}})", done("X", "")},
      {"oemName at top is not ours", R"({"oemName":"X"})", done("", "")},
      {"numbers validated and skipped", R"({"n":[0,-0,1.5,-2e10,3E+2,4e-1,0.0e0],"nodeID":"N1"})",
       done("", "N1")},
      {"escapes", R"({"nodeID":"a\"b\\c\/d\b\f\n\r\t"})", done("", "a\"b\\c/d\b\f\n\r\t")},
      {"unicode escapes", R"({"nodeID":"\u00e9\u4e2d\ud83d\ude00\u0000"})",
       done("", std::string("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\0", 10))},
      {"raw utf-8 kept", "{\"nodeID\":\"caf\xC3\xA9 \xF0\x9F\x98\x80\"}", done("", "caf\xC3\xA9 \xF0\x9F\x98\x80")},
      {"lone high surrogate", R"({"nodeID":"a\ud800b"})", done("", "a\xEF\xBF\xBD" "b")},
      {"lone low surrogate", R"({"nodeID":"\udc00"})", done("", "\xEF\xBF\xBD")},
      {"high then high then low", R"({"nodeID":"\ud800\ud83d\ude00"})", done("", "\xEF\xBF\xBD\xF0\x9F\x98\x80")},
      {"high then escape", R"({"nodeID":"\ud800\n"})", done("", "\xEF\xBF\xBD\n")},
      {"high at end", R"({"nodeID":"\ud800"})", done("", "\xEF\xBF\xBD")},
      {"invalid byte", "{\"nodeID\":\"a\xFF" "b\"}", done("", "a\xEF\xBF\xBD" "b")},
      // One U+FFFD per maximal invalid subpart.
      {"cut three-byte sequence", "{\"nodeID\":\"\xE4\xB8" "a\"}", done("", "\xEF\xBF\xBD" "a")},
      {"cut sequence at quote", "{\"nodeID\":\"\xF0\x9F\x98\"}", done("", "\xEF\xBF\xBD")},
      {"overlong two bytes", "{\"nodeID\":\"\xC0\xAF\"}", done("", "\xEF\xBF\xBD\xEF\xBF\xBD")},
      {"encoded surrogate", "{\"nodeID\":\"\xED\xA0\x80\"}", done("", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD")},
      {"beyond U+10FFFF", "{\"nodeID\":\"\xF4\x90\x80\x80\"}",
       done("", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD")},
      {"lone continuation", "{\"nodeID\":\"\x80\x80\"}", done("", "\xEF\xBF\xBD\xEF\xBF\xBD")},
      {"cut sequence before escape", "{\"nodeID\":\"\xE4\\n\"}", done("", "\xEF\xBF\xBD\n")},
      {"invalid bytes in skipped string", "{\"x\":\"\xFF\",\"nodeID\":\"N1\"}", done("", "N1")},

      {"empty", "", failed("EOF")},
      {"white space only", " \r\n\t ", failed("EOF")},
      {"cut inside object", R"({"nodeID":"N1")", failed("unexpected EOF")},
      {"cut inside string", R"({"nodeID":"N)", failed("unexpected EOF")},
      {"cut after key", R"({"nodeID")", failed("unexpected EOF")},
      {"cut inside literal", "nul", failed("unexpected EOF")},
      {"cut inside number", R"({"a":-)", failed("unexpected EOF")},
      {"cut inside escape", R"({"nodeID":"\u12)", failed("unexpected EOF")},
      {"html page", "<html><body>Not Found</body></html>",
       failed("invalid character '<' looking for beginning of value")},
      {"single quotes", "{'nodeID':1}", failed("invalid character '\\'' looking for beginning of object key string")},
      {"missing colon", R"({"nodeID" "N1"})", failed("invalid character '\"' after object key")},
      {"missing comma", R"({"a":1 "b":2})", failed("invalid character '\"' after object key:value pair")},
      {"trailing comma in object", R"({"a":1,})", failed("invalid character '}' looking for beginning of object key string")},
      {"trailing comma in array", R"({"a":[1,]})", failed("invalid character ']' looking for beginning of value")},
      {"array missing comma", R"({"a":[1 2]})", failed("invalid character '2' after array element")},
      {"leading zero", R"({"a":[01]})", failed("invalid character '1' after array element")},
      {"bad literal", R"({"a":tru})", failed("invalid character '}' in literal true (expecting 'e')")},
      {"bad null", "nUll", failed("invalid character 'U' in literal null (expecting 'u')")},
      {"bad false", R"({"a":fals e})", failed("invalid character ' ' in literal false (expecting 'e')")},
      {"minus alone", R"({"a":-x})", failed("invalid character 'x' in numeric literal")},
      {"dot without digits", R"({"a":1.})", failed("invalid character '}' after decimal point in numeric literal")},
      {"exponent without digits", R"({"a":1e})", failed("invalid character '}' in exponent of numeric literal")},
      {"plus sign", R"({"a":+1})", failed("invalid character '+' looking for beginning of value")},
      {"control character in string", "{\"nodeID\":\"a\nb\"}", failed("invalid character '\\n' in string literal")},
      {"nul in string", std::string("{\"a\":\"\0\"}", 8), failed("invalid character '\\x00' in string literal")},
      {"bad escape", R"({"nodeID":"\x"})", failed("invalid character 'x' in string escape code")},
      {"bad hex escape", R"({"a":"\u12g4"})", failed("invalid character 'g' in \\u hexadecimal character escape")},
      {"byte order mark", "\xEF\xBB\xBF{}", failed("invalid character '\\xef' looking for beginning of value")},
      // The whole value must be valid: a syntax error after a type error wins.
      {"syntax error after type error", R"({"nodeID":42,"x":})", failed("invalid character '}' looking for beginning of value")},
      {"syntax error after good members", R"({"nodeID":"N1","osInfo":{"oemName":"X"},})",
       failed("invalid character '}' looking for beginning of object key string")},

      {"number id", R"({"nodeID":42})", failed("cannot decode number into field NodeInfo.nodeID of type string")},
      {"bool id", R"({"nodeID":true})", failed("cannot decode bool into field NodeInfo.nodeID of type string")},
      {"object id", R"({"nodeID":{"a":1}})", failed("cannot decode object into field NodeInfo.nodeID of type string")},
      {"array oemName", R"({"osInfo":{"oemName":["X"]}})", failed("cannot decode array into field OsInfo.oemName of type string")},
      {"string osInfo", R"({"osInfo":"X"})", failed("cannot decode string into field NodeInfo.osInfo of type OsInfo")},
      {"false osInfo", R"({"osInfo":false})", failed("cannot decode bool into field NodeInfo.osInfo of type OsInfo")},
      {"array body", R"(["N1"])", failed("cannot decode array into value of type NodeInfo")},
      {"string body", R"("N1")", failed("cannot decode string into value of type NodeInfo")},
      {"number body", "42", failed("cannot decode number into value of type NodeInfo")},
      {"number body then garbage", "42x", failed("cannot decode number into value of type NodeInfo")},
      {"bool body", "false", failed("cannot decode bool into value of type NodeInfo")},
      // Decoding goes on past a wrong kind, and the first one is reported.
      {"first type error reported", R"({"nodeID":1,"osInfo":"s","nodeID":"N2"})",
       failed("cannot decode number into field NodeInfo.nodeID of type string")},
      {"type error after good members", R"({"nodeID":"N1","osInfo":{"oemName":"X"},"osInfo":[]})",
       failed("cannot decode array into field NodeInfo.osInfo of type OsInfo")},
      {"wrong kinds in skipped members are fine", R"({"other":{"nodeID":1},"nodeID":"N1"})", done("", "N1")},
  };
  return cases;
}

TEST(NodeInfoDecoder, DecodesWholeBodies) {
  for (const auto& c : decodingCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.body), c.expected);
  }
}

TEST(NodeInfoDecoder, ChunkBoundariesNeverChangeTheOutcome) {
  for (const auto& c : decodingCases()) {
    SCOPED_TRACE(c.name);
    const std::string_view body = c.body;
    for (std::size_t split = 0; split <= body.size(); ++split) {
      SCOPED_TRACE(split);
      ASSERT_EQ(decodeChunks({body.substr(0, split), body.substr(split)}), c.expected);
    }
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < body.size(); ++i) bytes.push_back(body.substr(i, 1));
    EXPECT_EQ(decodeChunks(bytes), c.expected) << "byte by byte";
  }
}

TEST(NodeInfoDecoder, StopsAtTheEndOfTheValueWithoutReadingFurther) {
  NodeInfoDecoder decoder;
  EXPECT_EQ(decoder.feed(R"({"nodeID":)"), Status::NeedMore);
  EXPECT_EQ(decoder.feed(R"("N1"})"), Status::Done);
  // Later input, even broken, leaves the outcome alone.
  EXPECT_EQ(decoder.feed("}}} not json"), Status::Done);
  EXPECT_EQ(decoder.finish(), Status::Done);
  EXPECT_EQ(decoder.result().NodeId, "N1");

  // A number at the top ends only with the next byte or the end of the body.
  NodeInfoDecoder number;
  EXPECT_EQ(number.feed("12"), Status::NeedMore);
  EXPECT_EQ(number.finish(), Status::Failed);
  EXPECT_EQ(number.error(), "cannot decode number into value of type NodeInfo");
}

TEST(NodeInfoDecoder, NothingIsPublishedWhenTheValueFails) {
  NodeInfoDecoder decoder;
  EXPECT_EQ(decoder.feed(R"({"nodeID":"N1","osInfo":{"oemName":"X"},"nodeID":7})"), Status::Failed);
  EXPECT_EQ(decoder.result().NodeId, "");
  EXPECT_EQ(decoder.result().OsInfo.OemName, "");
  NodeInfoDecoder cut;
  EXPECT_EQ(cut.feed(R"({"nodeID":"N1")"), Status::NeedMore);
  EXPECT_EQ(cut.result().NodeId, "");
}

TEST(NodeInfoDecoder, DeepNestingFailsWithoutExhaustingTheStack) {
  struct Case {
    const char* name;
    std::string body;
  };
  const std::string deep(100000, '[');
  const Case cases[] = {
      {"arrays at the top", deep},
      {"arrays in a skipped member", R"({"x":)" + deep},
      {"objects", [] {
         std::string s;
         for (int i = 0; i < 20000; ++i) s += R"({"a":)";
         return s;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.body), failed("exceeded max depth"));
  }
  // Nesting well within the limit is fine.
  const std::string fine = R"({"x":)" + std::string(5000, '[') + std::string(5000, ']') + R"(,"nodeID":"N1"})";
  EXPECT_EQ(decode(fine), done("", "N1"));
}

// 10,000 arrays and objects inside each other pass and one more fails; whichever fault comes
// first in the text, the depth or the syntax, is the one reported (found by the fuzz target).
TEST(NodeInfoDecoder, NestingLimitIsTenThousandAndTheFirstFaultInTheTextCounts) {
  auto arrays = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  struct Case {
    const char* name;
    std::string body;
    Outcome outcome;
  };
  const Case cases[] = {
      {"10,000 levels", arrays(10000), failed("cannot decode array into value of type NodeInfo")},
      {"10,001 levels", arrays(10001), failed("exceeded max depth")},
      {"10,000 levels with the object", R"({"x":)" + arrays(9999) + R"(,"nodeID":"N1"})", done("", "N1")},
      {"10,001 levels with the object", R"({"x":)" + arrays(10000) + R"(,"nodeID":"N1"})",
       failed("exceeded max depth")},
      {"too deep, then cut off", "[1," + std::string(10100, '['), failed("exceeded max depth")},
      {"too deep, then a syntax fault", std::string(10001, '[') + "x", failed("exceeded max depth")},
      {"a syntax fault, then too deep", std::string(100, '[') + "x" + std::string(20000, '['),
       failed("invalid character 'x' looking for beginning of value")},
      {"cut off at 10,000 levels", std::string(10000, '['), failed("unexpected EOF")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.body), c.outcome);
  }
}

// Plain string bytes are scanned eight at a time where the chunk holds them: whatever ends or
// interrupts a run must be found at every offset in and across such a word, in skipped and in
// captured strings, however the body is cut.
TEST(NodeInfoDecoder, EveryStringStopIsFoundAtEveryOffsetOfARun) {
  struct Stop {
    const char* name;
    std::string raw;      // as it stands in the body
    std::string decoded;  // what the captured text holds for it
    std::string error;    // or the failure it causes
  };
  const Stop stops[] = {
      {"string end", "", "", ""},  // the closing quote right after `offset` bytes
      {"escape", "\\n", "\n", ""},
      {"unicode escape", "\\u00e9", "\xC3\xA9", ""},
      {"two-byte character", "\xC3\xA9", "\xC3\xA9", ""},
      {"four-byte character", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", ""},
      {"invalid byte", "\xFF", "\xEF\xBF\xBD", ""},
      {"byte 0x7f is plain", "\x7f", "\x7f", ""},
      {"space is plain", " ", " ", ""},
      // A quote and a backslash with the high bit set: no stop in a skipped string.
      {"byte 0xa2", "\xA2", "\xEF\xBF\xBD", ""},
      {"byte 0xdc", "\xDC", "\xEF\xBF\xBD", ""},
      {"control character", "\x1f", "", "invalid character '\\x1f' in string literal"},
  };
  for (const Stop& stop : stops) {
    for (std::size_t offset = 0; offset <= 17; ++offset) {
      SCOPED_TRACE(std::string(stop.name) + " at offset " + std::to_string(offset));
      const std::string before(offset, 'a'), after(stop.raw.empty() ? 0 : 17 - offset, 'b');
      const std::string text = before + stop.raw + after;
      const std::string body = R"({"x":")" + text + R"(","nodeID":")" + text + R"("})";
      const Outcome expected =
          stop.error.empty() ? done("", before + stop.decoded + after) : failed(stop.error);
      ASSERT_EQ(decode(body), expected);
      const std::string_view view = body;
      for (std::size_t split = 0; split <= view.size(); ++split)
        ASSERT_EQ(decodeChunks({view.substr(0, split), view.substr(split)}), expected) << "split " << split;
      std::vector<std::string_view> bytes;
      for (std::size_t i = 0; i < view.size(); ++i) bytes.push_back(view.substr(i, 1));
      ASSERT_EQ(decodeChunks(bytes), expected) << "byte by byte";
    }
  }
}

TEST(NodeInfoDecoder, LargeBodiesDecode) {
  // A long skipped string and a long captured one, as a 64 KiB reply might hold.
  const std::string filler(70000, 'f');
  const std::string id(5000, 'i');
  const std::string body = R"({"padding":")" + filler + R"(","nodeID":")" + id + R"(","osInfo":{"oemName":"X"}})";
  EXPECT_EQ(decode(body), done("X", id));
}

}  // namespace
}  // namespace getid::device
