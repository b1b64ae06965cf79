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

TEST(QrDecode, SavedFilesReadBackAsTheExactText) {
  struct Case {
    const char* name;
    std::string text;
  };
  std::string longText;
  for (int i = 0; longText.size() < 1000; ++i) longText += "segment " + std::to_string(i) + " ABC-123/";
  longText.resize(1000);
  const std::vector<Case> cases = {
      {"small letters", "deadbeefcafe"},
      {"digits", "31415926535897932384626433832795"},
      {"capitals", "HELLO WORLD $%*+-./:"},
      {"mixed with joins", "abc123456789012def AB12CD 0099887766"},
      {"binding link with a UTF-8 node ID",
       "https://bind.tolvane.com/antbind?device_id=Kn\xC3\xB6ten-\xE8\x8A\x82\xE7\x82\xB9-7f3a"},
      {"about 1000 bytes", longText},
  };
  const test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto symbol = makeQrSymbol(c.text);
    ASSERT_TRUE(symbol.has_value()) << symbol.error().message;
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
