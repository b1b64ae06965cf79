// Reads our PNG files back with an independent QR decoder (zbarimg from zbar-tools). Without
// -Sbinary zbar guesses a character set and turned a UTF-8 node ID into Shift JIS mojibake;
// with it the bytes come out unchanged and without a trailing line feed.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "png_writer.h"
#include "qr_image.h"
#include "qr_symbol.h"
#include "test_support.h"

namespace getid {
namespace {

struct Decoded {
  int status = -1;
  std::string output;
};

Decoded zbarimg(const std::filesystem::path& file) {
  const std::string command = "zbarimg --raw -q -Sbinary --nodbus '" + file.string() + "' 2>/dev/null";
  Decoded decoded;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return decoded;
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) decoded.output.append(buffer.data(), n);
  decoded.status = ::pclose(pipe);
  return decoded;
}

// For each text: the segments (mode and length), version and mask our rules give, and the
// saved file read back by zbar. The texts cover the size limits of versions 1 and 2 in each mode,
// joined segments and every one of the eight masks.
TEST(QrDecode, SavedFilesReadBackAsTheExactText) {
  using enum QrMode;
  using Segments = std::vector<std::pair<QrMode, std::size_t>>;
  struct Case {
    const char* name;
    std::string text;
    Segments segments;
    int version, mask;
  };
  std::string longText;
  for (int i = 0; longText.size() < 1000; ++i) longText += "segment " + std::to_string(i) + " ABC-123/";
  longText.resize(1000);
  const std::vector<Case> cases = {
      {"14 small letters", std::string(14, 'a'), {{Byte, 14}}, 1, 6},
      {"15 small letters", std::string(15, 'a'), {{Byte, 15}}, 2, 1},
      {"34 digits", std::string(34, '7'), {{Numeric, 34}}, 1, 6},
      {"35 digits", std::string(35, '7'), {{Numeric, 35}}, 2, 3},
      {"20 capitals", std::string(20, 'Q'), {{Alphanumeric, 20}}, 1, 4},
      {"21 capitals", std::string(21, 'Q'), {{Alphanumeric, 21}}, 2, 3},
      {"small letters", "deadbeefcafe", {{Byte, 12}}, 1, 2},
      {"digits", "31415926535897932384626433832795", {{Numeric, 32}}, 1, 3},
      {"every alphanumeric sign", "HELLO WORLD $%*+-./:", {{Alphanumeric, 20}}, 1, 1},
      {"mixed with joins", "abc123456789012def AB12CD 0099887766",
       {{Byte, 3}, {Numeric, 12}, {Byte, 11}, {Numeric, 10}}, 3, 3},
      {"a byte segment and a digit run", "node-340530", {{Byte, 5}, {Numeric, 6}}, 1, 5},
      {"one byte segment", "node-13", {{Byte, 7}}, 1, 0},
      {"capital and digits as one alphanumeric segment", "N39608", {{Alphanumeric, 6}}, 1, 7},
      {"binding link with a UTF-8 node ID",
       "https://bind.tolvane.com/antbind?device_id=Kn\xC3\xB6ten-\xE8\x8A\x82\xE7\x82\xB9-7f3a",
       {{Byte, 62}}, 4, 2},
      {"300 digits and a letter: versions 1-9 cannot count them", std::string(300, '5') + "x",
       {{Numeric, 300}, {Byte, 1}}, 10, 3},
      {"about 1000 bytes", longText, {{Byte, 1000}}, 26, 6},
  };
  const test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plan = planQrSymbol(c.text);
    const auto symbol = makeQrSymbol(c.text);
    ASSERT_TRUE(plan.has_value() && symbol.has_value());
    Segments segments;
    for (const QrSegment& s : plan->segments) segments.emplace_back(s.mode, s.text.size());
    EXPECT_EQ(segments, c.segments);
    EXPECT_EQ(symbol->version, c.version);
    EXPECT_EQ(symbol->mask, c.mask);
    const auto png = encodePngBytes(renderQrImage(*symbol));
    ASSERT_TRUE(png.has_value());
    const auto file = dir.path() / "qr.png";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << *png;
    const Decoded decoded = zbarimg(file);
    EXPECT_EQ(decoded.status, 0) << "version " << symbol->version << ", mask " << symbol->mask;
    EXPECT_EQ(decoded.output, c.text);
  }
}

}  // namespace
}  // namespace getid
