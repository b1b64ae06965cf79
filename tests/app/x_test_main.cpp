// main() of the window tests that run on a real X server (x_display.h): the suite names the
// screen, the window manager and the scale in its kXTestSetup.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "x_display.h"

int main(int argc, char** argv) {
  using getid::test::kXTestSetup;
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();  // discovery: no display needed
  getid::test::XServer server;
  if (!server.start(kXTestSetup.screen)) {
    std::fprintf(stderr, "cannot start Xvfb (Debian xvfb; scripts/install-deps test)\n");
    return 1;
  }
  ::setenv("DISPLAY", server.display().c_str(), 1);
  getid::test::WindowManager manager;
  if (kXTestSetup.windowManager && !manager.start()) {
    std::fprintf(stderr, "cannot start openbox (Debian openbox, x11-utils; scripts/install-deps test)\n");
    return 1;
  }
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  if (kXTestSetup.scaleFactor) {
    ::setenv("QT_SCALE_FACTOR", kXTestSetup.scaleFactor, 1);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  }
  QApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  return RUN_ALL_TESTS();
}
