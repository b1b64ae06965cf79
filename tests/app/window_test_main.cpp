// Window tests need a QApplication before any test runs; a child mode runs instead of the
// tests when the binary is started with "--child <mode>" (tests that must watch a process end).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "test_support.h"
#include <cstring>
#include <map>
#include <string>

#include "offscreen_screens.h"
#include "window_test_support.h"

namespace getid::test {

static std::map<std::string, ChildMode>& childModes() {
  static std::map<std::string, ChildMode> modes;
  return modes;
}

bool registerChildMode(const char* name, ChildMode mode) {
  childModes()[name] = mode;
  return true;
}

}  // namespace getid::test

int main(int argc, char** argv) {
  // Test discovery runs without the tests' environment; these tests never need a display.
  if (!std::getenv("QT_QPA_PLATFORM")) getid::test::setEnvironment("QT_QPA_PLATFORM", "offscreen");
  const auto app = getid::test::offscreenApplication(argc, argv, getid::test::kRoomyScreen);
  QApplication::setStyle(QStringLiteral("Fusion"));
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
    const auto& modes = getid::test::childModes();
    const auto mode = modes.find(argv[2]);
    return mode == modes.end() ? 2 : mode->second(argc, argv);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
