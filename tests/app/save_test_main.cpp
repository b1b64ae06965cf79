#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "test_support.h"

int main(int argc, char** argv) {
  // Test discovery runs without the tests' environment; these tests never need a display.
  if (!std::getenv("QT_QPA_PLATFORM")) getid::test::setEnvironment("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
