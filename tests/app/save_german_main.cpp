#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "test_support.h"

// The toolkit language is taken once from the locale at start, so it is set before anything.
int main(int argc, char** argv) {
  getid::test::setEnvironment("LC_ALL", "de_DE.UTF-8");
  getid::test::setEnvironment("LANG", "de_DE.UTF-8");
  // Test discovery runs without the tests' environment; these tests never need a display.
  if (!std::getenv("QT_QPA_PLATFORM")) getid::test::setEnvironment("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
