#include "qr_command.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "png_writer.h"
#include "qr_image.h"
#include "qr_symbol.h"
#include "test_support.h"

namespace getid::cli {
namespace {

namespace fs = std::filesystem;

TEST(QrCommand, WritesTheSamePngAsASaveOfThatText) {
  test::TempDir dir;
  for (const std::string& text : std::vector<std::string>{"N1", "https://bind.tolvane.com/antbind?device_id=A&B #1", std::string(300, '7')}) {
    SCOPED_TRACE(text);
    const fs::path out = dir.path() / "label.png";
    std::ofstream(out) << "older and longer content than nothing at all";  // truncated by the write
    ASSERT_TRUE(writeQrPng(text, out));
    EXPECT_EQ(test::readFile(out), *encodePngBytes(renderQrImage(*makeQrSymbol(text))));
  }
}

TEST(QrCommand, EncoderAndFileFailuresCarryTheirMessages) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::string text;
    fs::path out;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"empty text", "", dir.path() / "a.png", "Failed to generate QR code: no data to encode"},
      {"too long", std::string(2332, 'a'), dir.path() / "b.png",
       "Failed to generate QR code: content too long to encode"},
      {"missing folder", "N1", dir.path() / "no" / "c.png",
       "open " + (dir.path() / "no" / "c.png").generic_string() + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto written = writeQrPng(c.text, c.out);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, c.message);
    EXPECT_FALSE(fs::exists(c.out));  // a QR failure creates no file
  }
}

}  // namespace
}  // namespace getid::cli
