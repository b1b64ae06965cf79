// Monitors of different density and size: moving the window takes the scale again, and the
// start size keeps to the screen that the window opens on.
#include <gtest/gtest.h>

#include <QScreen>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "offscreen_screens.h"
#include "window_test_support.h"

namespace getid::test {
namespace {

QScreen* screenNamed(const QString& name) {
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->name() == name) return screen;
  return nullptr;
}

TEST(WindowOnTwoScreens, MovingToADenserMonitorTakesTheScaleAgain) {
  const QList<QScreen*> screens{screenNamed("left"), screenNamed("right")};
  ASSERT_TRUE(screens[0] && screens[1]);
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
  const QList<QScreen*> screens{screenNamed("left"), screenNamed("right")};
  ASSERT_TRUE(screens[0] && screens[1]);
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

// 800 units are taller than these screens: the window opens as tall as the screen's free area
// and keeps the start width, which fits.
TEST(WindowOnALowScreen, OpensAsTallAsTheScreenWithTheStartWidth) {
  struct Case {
    const char* screen;
    double scale;
  };
  const Case cases[] = {{"low", 1.0}, {"low and dense", 1.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    QScreen* screen = screenNamed(c.screen);
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    ScriptedLookup lookup;
    TestWindow window(lookup.function());
    window->move(available.topLeft() + QPoint(50, 0));
    ASSERT_TRUE(window.showActive());
    QCoreApplication::processEvents();
    ASSERT_EQ(window->screen(), screen);
    EXPECT_DOUBLE_EQ(window->scale(), c.scale);
    const double ratio = window->devicePixelRatioF();
    EXPECT_NEAR(window->width() * ratio, 600 * c.scale, ratio);
    EXPECT_LT(window->height() * ratio, 800 * c.scale);
    EXPECT_EQ(window->frameGeometry().height(), available.height());
    EXPECT_TRUE(available.contains(window->frameGeometry()));
    EXPECT_GE(window->height(), window->minimumHeight());
  }
}

}  // namespace
}  // namespace getid::test

int main(int argc, char** argv) {
  // Two screens side by side, the second at 1.25, and two lower ones beyond them (sizes in
  // logical pixels).
  const std::string screens = R"({"screens": [
      {"name": "left", "x": 0, "y": 0, "width": 1600, "height": 1200, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
      {"name": "right", "x": 1600, "y": 0, "width": 1600, "height": 1200, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1.25},
      {"name": "low", "x": 3200, "y": 0, "width": 1024, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
      {"name": "low and dense", "x": 4224, "y": 0, "width": 1000, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1.5}]})";
  getid::test::setEnvironment("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  const auto app = getid::test::offscreenApplication(argc, argv, screens);
  QApplication::setStyle(QStringLiteral("Fusion"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
