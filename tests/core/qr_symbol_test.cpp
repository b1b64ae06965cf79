#include "qr_symbol.h"

#include <gtest/gtest.h>
#include <qrcodegen/qrcodegen.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "qr_mask.h"
#include "qr_segments.h"

namespace getid {
namespace {

using qrcodegen::QrCode;

std::vector<std::uint8_t> modulesOf(const QrCode& code) {
  std::vector<std::uint8_t> modules;
  for (int y = 0; y < code.getSize(); ++y)
    for (int x = 0; x < code.getSize(); ++x) modules.push_back(code.getModule(x, y) ? 1 : 0);
  return modules;
}

const std::vector<std::string>& sampleTexts() {
  static const std::vector<std::string> texts = {
      "0123456789abcdef",
      "HELLO WORLD 42",
      "314159265358979323846264338327950288419716939937510",
      "https://bind.tolvane.com/antbind?device_id=N\xC3\xB6" "de-7f3a",
      std::string(120, 'x') + "0123456789012345" + "ABCDEFGH",
      std::string(1000, 'q'),
  };
  return texts;
}

// Our penalty for each of the eight placements of the text's codewords.
std::vector<int> penaltiesOf(const std::string& text) {
  const auto plan = planQrSymbol(text);
  EXPECT_TRUE(plan.has_value());
  std::vector<int> penalties;
  if (!plan) return penalties;
  const std::vector<std::uint8_t> codewords = qrDataStream(*plan);
  for (int mask = 0; mask < 8; ++mask) {
    const QrCode code(plan->version, QrCode::Ecc::MEDIUM, codewords, mask);
    penalties.push_back(maskPenalty(ModuleGrid{code.getSize(), modulesOf(code)}));
  }
  return penalties;
}

// These texts were picked because two masks share the lowest penalty.
TEST(QrSymbol, TieGoesToTheLowerMask) {
  struct Case {
    std::string text;
    int mask;
    int tiedWith;
  };
  const std::vector<Case> cases = {{"node-88", 0, 3}, {"node-176", 6, 7}, {"node-244", 2, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<int> penalties = penaltiesOf(c.text);
    ASSERT_EQ(penalties.size(), 8u);
    const int lowest = *std::min_element(penalties.begin(), penalties.end());
    ASSERT_EQ(penalties[static_cast<size_t>(c.mask)], lowest);
    ASSERT_EQ(penalties[static_cast<size_t>(c.tiedWith)], lowest);
    const auto symbol = makeQrSymbol(c.text);
    ASSERT_TRUE(symbol.has_value());
    EXPECT_EQ(symbol->mask, c.mask);
  }
}

// The mask is ours, not the library's: the lowest of our penalties over all eight placements
// of the same codewords, the lower number on a tie.
TEST(QrSymbol, MaskHasTheLowestPenaltyOfAllEight) {
  for (const std::string& text : sampleTexts()) {
    SCOPED_TRACE(text.substr(0, 40));
    const auto plan = planQrSymbol(text);
    const auto symbol = makeQrSymbol(text);
    ASSERT_TRUE(plan && symbol);
    const std::vector<std::uint8_t> codewords = qrDataStream(*plan);
    int bestMask = -1, bestPenalty = 0;
    std::vector<std::vector<std::uint8_t>> candidates;
    for (int mask = 0; mask < 8; ++mask) {
      candidates.push_back(modulesOf(QrCode(plan->version, QrCode::Ecc::MEDIUM, codewords, mask)));
      const int penalty = maskPenalty(ModuleGrid{symbol->size, candidates.back()});
      if (bestMask < 0 || penalty < bestPenalty) bestMask = mask, bestPenalty = penalty;
    }
    EXPECT_EQ(symbol->mask, bestMask);
    EXPECT_EQ(symbol->version, plan->version);
    EXPECT_EQ(symbol->size, 4 * plan->version + 17);
    EXPECT_EQ(symbol->modules, candidates[static_cast<size_t>(bestMask)]);
  }
}

// The library's own segment encoder, given our segments, version and mask, must lay out the
// same modules: this checks our mode indicators, counts, data bits, terminator and padding.
TEST(QrSymbol, SameModulesAsTheLibraryEncodingOurSegments) {
  for (const std::string& text : sampleTexts()) {
    SCOPED_TRACE(text.substr(0, 40));
    const auto plan = planQrSymbol(text);
    const auto symbol = makeQrSymbol(text);
    ASSERT_TRUE(plan && symbol);
    std::vector<qrcodegen::QrSegment> segments;
    for (const QrSegment& s : plan->segments) {
      switch (s.mode) {
        case QrMode::Numeric: segments.push_back(qrcodegen::QrSegment::makeNumeric(s.text.c_str())); break;
        case QrMode::Alphanumeric:
          segments.push_back(qrcodegen::QrSegment::makeAlphanumeric(s.text.c_str()));
          break;
        case QrMode::Byte:
          segments.push_back(qrcodegen::QrSegment::makeBytes(std::vector<std::uint8_t>(s.text.begin(), s.text.end())));
          break;
      }
    }
    const QrCode reference = QrCode::encodeSegments(segments, QrCode::Ecc::MEDIUM, plan->version,
                                                    plan->version, symbol->mask, false);
    EXPECT_EQ(reference.getVersion(), symbol->version);
    EXPECT_EQ(modulesOf(reference), symbol->modules);
  }
}

// From one placement, each of the eight masks gives the library's own placement of the same
// codewords under that mask, for every version: data modules, format information and all.
TEST(QrMasking, EveryMaskOfEveryVersionAsTheLibraryPlacesIt) {
  unsigned seed = 12345;
  for (int version = 1; version <= 40; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    std::vector<std::uint8_t> codewords(static_cast<size_t>(qrDataCodewords(version)));
    for (std::uint8_t& byte : codewords) byte = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    std::vector<std::vector<std::uint8_t>> byLibrary;
    for (int mask = 0; mask < 8; ++mask)
      byLibrary.push_back(modulesOf(QrCode(version, QrCode::Ecc::MEDIUM, codewords, mask)));
    const int from = version % 8;
    const QrMasking masking(version, byLibrary[static_cast<size_t>(from)], from);
    std::vector<std::uint8_t> modules;
    for (int mask = 0; mask < 8; ++mask) {
      masking.apply(mask, modules);
      EXPECT_EQ(modules, byLibrary[static_cast<size_t>(mask)]) << "mask " << mask;
    }
  }
}

// Our own error correction, interleaving and placement, masked, are the library's symbol of
// the same data codewords, for every version and mask.
TEST(QrPlacement, EveryVersionAsTheLibraryBuildsIt) {
  unsigned seed = 4242;
  for (int version = 1; version <= 40; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    std::vector<std::uint8_t> codewords(static_cast<size_t>(qrDataCodewords(version)));
    for (std::uint8_t& byte : codewords) byte = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    const QrMasking masking = QrMasking::fromUnmasked(version, placeQrCodewords(version, codewords));
    std::vector<std::uint8_t> modules;
    for (int mask = 0; mask < 8; ++mask) {
      masking.apply(mask, modules);
      EXPECT_EQ(modules, modulesOf(QrCode(version, QrCode::Ecc::MEDIUM, codewords, mask))) << "mask " << mask;
      // The penalty worked out on rows of bits, format information included, is the grid's.
      EXPECT_EQ(masking.penalty(mask), maskPenalty(ModuleGrid{masking.size(), modules})) << "mask " << mask;
    }
  }
}

// What is left after the function modules holds the codewords and remainder bits exactly.
TEST(QrMasking, FunctionModulesLeaveTheDataArea) {
  for (int version = 1; version <= 40; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    const std::vector<std::uint8_t> function = QrMasking::functionModules(version);
    const int alignments = version == 1 ? 0 : version / 7 + 2;
    int data = (16 * version + 128) * version + 64;
    if (version >= 2) data -= (25 * alignments - 10) * alignments - 55;
    if (version >= 7) data -= 36;
    EXPECT_EQ(std::count(function.begin(), function.end(), 0), data);
  }
}

TEST(QrSymbol, FailuresCarryTheEncoderTexts) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"empty", "", "no data to encode"},
      {"2332 bytes", std::string(2332, 'a'), "content too long to encode"},
      {"65536 bytes", std::string(65536, 'a'), "length too long to be represented"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto symbol = makeQrSymbol(c.text);
    ASSERT_FALSE(symbol.has_value());
    EXPECT_EQ(symbol.error().message, c.error);
  }
}

TEST(QrSymbol, LargestVersionIsBuilt) {
  const auto symbol = makeQrSymbol(std::string(2331, 'a'));
  ASSERT_TRUE(symbol.has_value()) << symbol.error().message;
  EXPECT_EQ(symbol->version, 40);
  EXPECT_EQ(symbol->size, 177);
  EXPECT_EQ(symbol->modules.size(), 177u * 177u);
}

}  // namespace
}  // namespace getid
