#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

// The toolkit language is taken once from the locale at start, so it is set before anything.
int main(int argc, char** argv) {
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  ::setenv("LANG", "de_DE.UTF-8", 1);
  // Test discovery runs without the tests' environment; these tests never need a display.
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
