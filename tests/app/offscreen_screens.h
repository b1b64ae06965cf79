#pragma once
// Qt's offscreen platform offers one screen of 800 × 600 by default, lower than the window's
// 600 × 800 start. Suites start their application on screens of their own instead.
#include <QApplication>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "test_support.h"

namespace getid::test {

// One screen of 1920 × 1600 at a ratio of 1, with room for the start size also at a scale of 1.5
// under QT_SCALE_FACTOR=1.25.
inline constexpr const char* kRoomyScreen =
    R"({"screens": [{"name": "roomy", "x": 0, "y": 0, "width": 1920, "height": 1600,
        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";

// The application on the offscreen platform with `screensJson` (the platform's configfile
// format), unless the suite was told to run on another platform. The platform's setting is
// restored once the application has read it, so programs that the tests start get the default.
inline std::unique_ptr<QApplication> offscreenApplication(int& argc, char** argv,
                                                          const std::string& screensJson) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && std::string(platform) != "offscreen") return std::make_unique<QApplication>(argc, argv);
  const std::optional<std::string> before =
      platform ? std::optional<std::string>(platform) : std::nullopt;
  TempDir folder;
  std::ofstream(folder.path() / "screens.json") << screensJson;
  // A name relative to the folder, read while the application starts: Qt splits the platform's
  // options at every colon, which a Windows path has after its drive letter.
  setEnvironment("QT_QPA_PLATFORM", "offscreen:configfile=screens.json");
  const auto started = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  auto app = std::make_unique<QApplication>(argc, argv);
  std::filesystem::current_path(started);
  setEnvironment("QT_QPA_PLATFORM", before.value_or("offscreen"));
  return app;
}

}  // namespace getid::test
