#include "qr_segments.h"

#include <gtest/gtest.h>
#include <qrcodegen/qrcodegen.hpp>

#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace getid {
namespace {

using Segments = std::vector<std::pair<QrMode, std::string>>;

Segments segmentsOf(const QrPlan& plan) {
  Segments out;
  for (const QrSegment& s : plan.segments) out.emplace_back(s.mode, s.text);
  return out;
}

// Expected segments and bit counts below are worked out by hand from the segmenting rules.
TEST(QrPlan, SegmentsAndVersionFollowTheRules) {
  using enum QrMode;
  struct Case {
    const char* name;
    std::string text;
    Segments segments;
    int dataBits;
    int version;
  };
  const std::vector<Case> cases = {
      {"14 small letters fill version 1", std::string(14, 'a'), {{Byte, std::string(14, 'a')}}, 124, 1},
      {"15 small letters need version 2", std::string(15, 'a'), {{Byte, std::string(15, 'a')}}, 132, 2},
      {"34 digits fill version 1", std::string(34, '7'), {{Numeric, std::string(34, '7')}}, 128, 1},
      {"35 digits need version 2", std::string(35, '7'), {{Numeric, std::string(35, '7')}}, 131, 2},
      {"20 capitals fit version 1", std::string(20, 'Q'), {{Alphanumeric, std::string(20, 'Q')}}, 123, 1},
      {"21 capitals need version 2", std::string(21, 'Q'), {{Alphanumeric, std::string(21, 'Q')}}, 129, 2},
      // B(3) 36 + N(12) 54 = 90 < joined B(15) 132; the whole text as bytes (156) is longer.
      {"long digit run between letters stays numeric", "abc123456789012def",
       {{Byte, "abc"}, {Numeric, "123456789012"}, {Byte, "def"}}, 126, 1},
      // A(2) 24 + N(2) 21 = 45 > A(4) 35, then A(4) 35 + A(2) 24 = 59 > A(6) 46.
      {"short digit run joins the capitals around it", "AB12CD", {{Alphanumeric, "AB12CD"}}, 46, 1},
      // B(2) 28 + N(3) 24 = 52 equals B(5) 52: not strictly shorter, so no join. With A(10) 68
      // the total is 120, below the whole text as bytes, B(15) 132.
      {"equal lengths do not join", "ab123ABCDEFGHIJ",
       {{Byte, "ab"}, {Numeric, "123"}, {Alphanumeric, "ABCDEFGHIJ"}}, 120, 1},
      // A(2) 24 + N(7) 38 = 62 < joined A(9) 63; whole text A(9) 63 is longer than 62.
      {"longer digit run after capitals stays apart", "AB1234567",
       {{Alphanumeric, "AB"}, {Numeric, "1234567"}}, 62, 1},
      // N(2) 21 + B(3) 36 = 57; a numeric segment never takes in a higher class; B(5) 52 <= 57.
      {"whole text in bytes when no longer", "12abc", {{Byte, "12abc"}}, 52, 1},
      // N(6) 34 + B(3) 36 = 70 < B(9) 84.
      {"whole text in bytes when longer is not used", "123456abc",
       {{Numeric, "123456"}, {Byte, "abc"}}, 70, 1},
      // A(1) 19 + B(1) 20 = 39 >= B(2) 28.
      {"capital before a small letter", "Aa", {{Byte, "Aa"}}, 28, 1},
      // Byte joins the digit and the byte after it: B(1) 20 + N(1) 18 > B(2) 28, then B(3) 36.
      {"byte segment takes in a single digit and the bytes after it", "a1b", {{Byte, "a1b"}}, 36, 1},
      // 301 characters: the byte count of versions 1–9 (8 bits) cannot state the whole text, so
      // that range fails; in 10–26 N(300) 1016 + B(1) 28 = 1044 bits -> version 10.
      {"range 1-9 fails on the whole-text length", std::string(300, '5') + "x",
       {{Numeric, std::string(300, '5')}, {Byte, "x"}}, 1044, 10},
      // A(1) 19 + N(1) 18 > A(2) 24: "A1"; B(1) 20 takes in N(1), A(1) and N(1): B(2) 28,
      // B(3) 36, B(4) 44 "b2C3". The whole text as bytes, B(6) 60, is no longer than 68.
      {"alternating classes end as one byte segment", "A1b2C3", {{Byte, "A1b2C3"}}, 60, 1},
      // A(3) 30 + N(9) 44 = 74 < A(12) 79: no join; 30 + 44 + 30 = 104, but the whole text in
      // the highest class, A(15) 96, is shorter.
      {"nine digits inside capitals: whole text alphanumeric", "ABC123456789DEF",
       {{Alphanumeric, "ABC123456789DEF"}}, 96, 1},
      // A(3) 30 + N(20) 81 + A(3) 30 = 141 < whole A(26) 156; 141 bits need version 2.
      {"twenty digits inside capitals stay numeric", "ABC" + std::string(20, '1') + "DEF",
       {{Alphanumeric, "ABC"}, {Numeric, std::string(20, '1')}, {Alphanumeric, "DEF"}}, 141, 2},
      // B(4) 44 takes in A(1): B(5) 52 < 44 + 19; B(9) 84 is not below 52 + N(4) 28 = 80.
      {"a byte segment takes in a lower class only while shorter", "node-0042",
       {{Byte, "node-"}, {Numeric, "0042"}}, 80, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plan = planQrSymbol(c.text);
    ASSERT_TRUE(plan.has_value()) << plan.error().message;
    EXPECT_EQ(segmentsOf(*plan), c.segments);
    EXPECT_EQ(plan->dataBits, c.dataBits);
    EXPECT_EQ(plan->version, c.version);
  }
}

TEST(QrPlan, ErrorsAtTheLimits) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;  // nullptr: fits, then `version` is expected
    int version;
  };
  const std::vector<Case> cases = {
      {"empty", "", "no data to encode", 0},
      {"2331 bytes fit", std::string(2331, 'a'), nullptr, 40},
      {"2332 bytes", std::string(2332, 'a'), "content too long to encode", 0},
      {"65535 bytes", std::string(65535, 'a'), "content too long to encode", 0},
      {"65536 bytes", std::string(65536, 'a'), "length too long to be represented", 0},
      {"5596 digits fit", std::string(5596, '1'), nullptr, 40},
      {"5597 digits", std::string(5597, '1'), "content too long to encode", 0},
      {"16383 digits", std::string(16383, '1'), "content too long to encode", 0},
      {"16384 digits", std::string(16384, '1'), "length too long to be represented", 0},
      {"3391 capitals fit", std::string(3391, 'Z'), nullptr, 40},
      {"3392 capitals", std::string(3392, 'Z'), "content too long to encode", 0},
      {"8191 capitals", std::string(8191, 'Z'), "content too long to encode", 0},
      {"8192 capitals", std::string(8192, 'Z'), "length too long to be represented", 0},
      {"65536 characters, mostly digits", std::string(65535, '1') + "a",
       "length too long to be represented", 0},
      // In 27-40 the trial join A(8000) + N(500) needs a count of 8500, over the 13-bit 8191,
      // although the whole text as bytes could state its length.
      {"a trial join beyond the count width", "a" + std::string(8000, 'A') + std::string(500, '1'),
       "length too long to be represented", 0},
      {"a run beyond the count width", "a" + std::string(8192, 'Z'), "length too long to be represented", 0},
      {"a run at the count width", "a" + std::string(8191, 'Z'), "content too long to encode", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plan = planQrSymbol(c.text);
    if (c.error) {
      ASSERT_FALSE(plan.has_value());
      EXPECT_EQ(plan.error().message, c.error);
    } else {
      ASSERT_TRUE(plan.has_value()) << plan.error().message;
      EXPECT_EQ(plan->version, c.version);
    }
  }
}

// The check without a plan must never pass a text that has none: mixed texts at the limit,
// where switching modes costs most, still have a plan.
TEST(QrPlan, ATextThatFitsAsBytesAlwaysHasAPlan) {
  EXPECT_FALSE(qrTextFitsAsBytes(""));
  EXPECT_TRUE(qrTextFitsAsBytes("a"));
  EXPECT_TRUE(qrTextFitsAsBytes(std::string(2331, 'a')));
  EXPECT_FALSE(qrTextFitsAsBytes(std::string(2332, '1'))) << "digits beyond it are planned";

  const std::string pieces[] = {"1", "12", "123", "A", "AB", "a", "\xff", " ", "1A", "A1a"};
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const std::size_t length = round % 3 == 0 ? 2331 : 1 + random() % 2331;
    while (text.size() < length) text += pieces[random() % std::size(pieces)];
    text.resize(length);
    ASSERT_TRUE(qrTextFitsAsBytes(text));
    const auto plan = planQrSymbol(text);
    ASSERT_TRUE(plan.has_value()) << "length " << length << ": " << plan.error().message;
  }
}

// The library refuses codewords that do not exactly fill a version, which checks our table.
TEST(QrDataStream, CapacityTableAgreesWithTheLibrary) {
  using qrcodegen::QrCode;
  for (int version = 1; version <= 40; ++version) {
    SCOPED_TRACE(version);
    const size_t n = static_cast<size_t>(qrDataCodewords(version));
    EXPECT_NO_THROW(QrCode(version, QrCode::Ecc::MEDIUM, std::vector<std::uint8_t>(n), 0));
    EXPECT_THROW(QrCode(version, QrCode::Ecc::MEDIUM, std::vector<std::uint8_t>(n - 1), 0),
                 std::invalid_argument);
  }
}

TEST(QrDataStream, SegmentsTerminatorAndPadding) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::uint8_t> codewords;
  };
  const std::vector<Case> cases = {
      // 0001 0000001000 0000001100 0101011001 1000011, terminator 0000, alignment, pads.
      {"digits, the standard's worked example", "01234567",
       {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11}},
      // 0010 000000010 00111001101 (AB = 10 * 45 + 11 = 461), terminator, then pads.
      {"capitals", "AB",
       {0x20, 0x11, 0xCD, 0x00, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11}},
      // 0100 00000001 01100001 0000 -> 40 16 10, then pads.
      {"one byte", "a",
       {0x40, 0x16, 0x10, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC}},
      // 128 bits exactly: no room for a terminator or pads.
      {"full capacity",
       std::string(34, '0'),
       {0x10, 0x88, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plan = planQrSymbol(c.text);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(qrDataStream(*plan), c.codewords);
  }
}

// 126 of 128 bits used: the terminator shrinks to the two bits left.
TEST(QrDataStream, ShortTerminatorWhenTheCapacityIsNearlyFull) {
  const auto plan = planQrSymbol("abc123456789012def");
  ASSERT_TRUE(plan.has_value());
  ASSERT_EQ(plan->dataBits, 126);
  const std::vector<std::uint8_t> codewords = qrDataStream(*plan);
  ASSERT_EQ(codewords.size(), 16u);
  EXPECT_EQ(codewords.back(), ('f' << 2) & 0xFF);
}

}  // namespace
}  // namespace getid
