// The window on a monitor scaled by 1.25 (Qt's own scaling, as on a 120-dpi monitor): the
// window's scale is that times the user's setting, rounded to tenths.
#include <gtest/gtest.h>

#include <QScreen>
#include <cstdlib>
#include <fstream>

#include "offscreen_screens.h"
#include "window_test_support.h"

namespace getid::test {
namespace {

TEST(ScaledWindow, SizesAreUnitsTimesTheRoundedScale) {
  struct Case {
    const char* name;
    const char* settings;  // nullptr: no settings file
    double scale;
  };
  const Case cases[] = {
      {"monitor alone: 1.25 rounds to 1.3", nullptr, 1.3},
      {"user setting 1.2: 1.5", R"({"scale":1.2})", 1.5},
      {"user setting 0 counts as 1", R"({"scale":0})", 1.3},
      {"negative user setting counts as 1", R"({"scale":-3})", 1.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    const auto settings = folder.path() / "settings.json";
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before the window is built. Without settings, the path names a file that does not exist.
    if (c.settings) std::ofstream(settings) << c.settings;
    ScriptedLookup lookup;
    TestWindow window(lookup.function(), settings);
    ASSERT_TRUE(window.showActive());
    const double ratio = window->devicePixelRatioF();
    // The checks below turn logical sizes into device pixels with this ratio, so any other value
    // stops the test here.
    ASSERT_DOUBLE_EQ(ratio, 1.25);
    EXPECT_DOUBLE_EQ(window->scale(), c.scale);
    // In device pixels: units × scale, rounded up to a whole logical pixel.
    EXPECT_NEAR(window->width() * ratio, 600 * c.scale, ratio);
    // At scale 1.3 this is 1040 device pixels, or 832 logical ones. The tolerance is one logical
    // pixel, 1.25 device pixels, which covers the rounding up.
    EXPECT_NEAR(window->height() * ratio, 800 * c.scale, ratio);
    EXPECT_NEAR(window->qrImage()->height() * ratio, 256 * c.scale, ratio);
    EXPECT_NEAR(window->font().pixelSize() * ratio, 14 * c.scale, ratio);
    EXPECT_NEAR(window->minimumWidth() * ratio, 264 * c.scale, 3 * ratio);
  }
}

TEST(ScaledWindow, QrImageIsScaledSmoothly) {
  ScriptedLookup lookup;
  TestWindow window(lookup.function());
  ASSERT_TRUE(window.showActive());
  IndexedImage checkerboard{256, 256, {{255, 255, 255}, {0, 0, 0}}, std::vector<std::uint8_t>(256 * 256)};
  // Squares of 4 by 4 pixels alternate between palette entry 0, white, and entry 1, black, so the
  // source itself holds no grey.
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) checkerboard.pixels[y * 256 + x] = (x / 4 + y / 4) % 2;
  window->qrImage()->setImage(checkerboard, "N1");
  const QImage shown = window->qrImage()->grab().toImage();
  int inBetween = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const int grey = qGray(shown.pixel(x, y));
      // Stretching 256 pixels to about 333 device pixels blends the colours where squares meet;
      // repeated pixels would stay at 0 or 255 and not be counted.
      if (grey > 30 && grey < 225) ++inBetween;
    }
  EXPECT_GT(inBetween, 1000);  // interpolated, not repeated pixels
}

}  // namespace
}  // namespace getid::test

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) getid::test::setEnvironment("QT_QPA_PLATFORM", "offscreen");
  getid::test::setEnvironment("QT_SCALE_FACTOR", "1.25");
  // Qt takes up its scaling when the application object is created, so the scale factor and this
  // policy must both be set before that.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  const auto app = getid::test::offscreenApplication(argc, argv, getid::test::kRoomyScreen);
  QApplication::setStyle(QStringLiteral("Fusion"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
