// Two monitors of different density: moving the window takes the scale again.
#include <gtest/gtest.h>

#include <QScreen>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "window_test_support.h"

namespace getid::test {
namespace {

TEST(WindowOnTwoScreens, MovingToADenserMonitorTakesTheScaleAgain) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2);
  ScriptedLookup lookup;
  TestWindow window(lookup.function());
  ASSERT_TRUE(window.showActive());
  ASSERT_EQ(window->screen(), screens[0]);
  EXPECT_DOUBLE_EQ(window->scale(), 1.0);
  EXPECT_EQ(window->font().pixelSize(), 14);
  EXPECT_EQ(window->qrImage()->height(), 256);

  window->windowHandle()->setScreen(screens[1]);  // 1.25 there, so 1.3 in tenths
  ASSERT_TRUE(waitUntil([&] { return window->scale() == 1.3; }));
  QCoreApplication::processEvents();
  const double ratio = window->devicePixelRatioF();
  EXPECT_DOUBLE_EQ(ratio, 1.25);
  EXPECT_NEAR(window->font().pixelSize() * ratio, 14 * 1.3, ratio);
  EXPECT_NEAR(window->qrImage()->height() * ratio, 256 * 1.3, ratio);

  window->windowHandle()->setScreen(screens[0]);
  ASSERT_TRUE(waitUntil([&] { return window->scale() == 1.0; }));
  EXPECT_EQ(window->font().pixelSize(), 14);
  EXPECT_EQ(window->qrImage()->height(), 256);
}

// The window is built on the first screen but opens on the second, where it is placed.
TEST(WindowOnTwoScreens, OpeningOnTheDenserMonitorTakesItsScaleAndStartSize) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2);
  ScriptedLookup lookup;
  TestWindow window(lookup.function());
  window->move(1700, 100);
  ASSERT_TRUE(window.showActive());
  QCoreApplication::processEvents();
  ASSERT_EQ(window->screen(), screens[1]);
  ASSERT_DOUBLE_EQ(window->devicePixelRatioF(), 1.25);
  EXPECT_DOUBLE_EQ(window->scale(), 1.3);
  const double ratio = window->devicePixelRatioF();
  EXPECT_NEAR(window->font().pixelSize() * ratio, 14 * 1.3, ratio);
  EXPECT_NEAR(window->qrImage()->height() * ratio, 256 * 1.3, ratio);
  EXPECT_NEAR(window->width() * ratio, 600 * 1.3, ratio);
  EXPECT_NEAR(window->height() * ratio, 800 * 1.3, ratio);
}

}  // namespace
}  // namespace getid::test

int main(int argc, char** argv) {
  // Qt's offscreen platform with two screens side by side, the second at 1.25.
  getid::test::TempDir folder;
  const auto config = folder.path() / "screens.json";
  std::ofstream(config) << R"({"screens": [
      {"name": "left", "x": 0, "y": 0, "width": 1600, "height": 1200, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
      {"name": "right", "x": 1600, "y": 0, "width": 1600, "height": 1200, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1.25}]})";
  // A name relative to the folder, read while the application starts: Qt splits the platform's
  // options at every colon, which a Windows path has after its drive letter.
  getid::test::setEnvironment("QT_QPA_PLATFORM", "offscreen:configfile=screens.json");
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  const auto started = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  QApplication app(argc, argv);
  std::filesystem::current_path(started);
  QApplication::setStyle(QStringLiteral("Fusion"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
