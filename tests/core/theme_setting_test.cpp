// Our user-wide settings file and the light/dark decision.
#include <gtest/gtest.h>

#include <fstream>

#include "test_support.h"
#include "theme_setting.h"

namespace getid {
namespace {

// Turns settings text and settings files into UserSettings, then settles light or dark from the
// user's choice and the system's setting. Input that cannot be used is no error here: malformed
// JSON, a wrong type, a missing file or one that is too large all end in System and scale 1.0.
// File tests work in a temporary folder. The last test needs no file, since darkThemeWanted
// decides from its two arguments.
TEST(UserSettings, ReadsThemeAndScaleAndKeepsDefaultsForAnythingElse) {
  struct Case {
    const char* name;
    const char* json;
    ThemeChoice theme;
    double scale;
  };
  const Case cases[] = {
      {"both set", R"({"theme":"dark","scale":1.5})", ThemeChoice::Dark, 1.5},
      {"light", R"({"theme":"light"})", ThemeChoice::Light, 1.0},
      {"system", R"({"theme":"system","scale":2})", ThemeChoice::System, 2.0},
      {"empty object", "{}", ThemeChoice::System, 1.0},
      {"unknown theme name", R"({"theme":"Dark"})", ThemeChoice::System, 1.0},
      {"theme of another kind", R"({"theme":1,"scale":"2"})", ThemeChoice::System, 1.0},
      {"zero and negative scales are passed on", R"({"scale":-1})", ThemeChoice::System, -1.0},
      {"not JSON", "theme=dark", ThemeChoice::System, 1.0},
      {"not an object", R"(["dark"])", ThemeChoice::System, 1.0},
      {"truncated", R"({"theme":"dark")", ThemeChoice::System, 1.0},
      {"other members are ignored", R"({"x":{"theme":"light"},"theme":"dark"})", ThemeChoice::Dark, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UserSettings settings = parseUserSettings(c.json);
    EXPECT_EQ(settings.theme, c.theme);
    EXPECT_DOUBLE_EQ(settings.scale, c.scale);
  }
}

TEST(UserSettings, MissingOrOversizedFileGivesDefaults) {
  test::TempDir dir;
  const UserSettings missing = readUserSettings(dir.path() / "settings.json");
  EXPECT_EQ(missing.theme, ThemeChoice::System);
  EXPECT_DOUBLE_EQ(missing.scale, 1.0);

  const auto file = dir.path() / "big.json";
  {
    std::ofstream out(file);
    // The JSON is valid and asks for dark, so getting System below shows that the size alone, 100
    // KiB of padding and a little more, made the reader give up.
    out << R"({"theme":"dark","pad":")" << std::string(100 * 1024, 'x') << "\"}";
  }
  EXPECT_EQ(readUserSettings(file).theme, ThemeChoice::System);

  const auto small = dir.path() / "small.json";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read.
  std::ofstream(small) << R"({"theme":"dark","scale":1.25})";
  EXPECT_EQ(readUserSettings(small).theme, ThemeChoice::Dark);
  EXPECT_DOUBLE_EQ(readUserSettings(small).scale, 1.25);
}

TEST(UserSettings, FileLivesNextToTheStorageFolder) {
  test::TempDir dir;
  // Both variables point into the temporary folder, so the user's real environment does not decide
  // the path.
  test::ScopedEnv data("XDG_DATA_HOME", dir.path().string());
  test::ScopedEnv profile("USERPROFILE", dir.path().string());
  EXPECT_EQ(userSettingsFile().filename(), "settings.json");
  EXPECT_EQ(userSettingsFile().parent_path().filename(), "dornaly");
}

TEST(ThemeChoice, SystemSettingDecidesUnlessForced) {
  struct Case {
    const char* name;
    ThemeChoice choice;
    // Three states: true is light, false is dark, and nullopt means the setting could not be read,
    // which counts as light.
    std::optional<bool> appsUseLight;
    bool dark;
  };
  const Case cases[] = {
      {"system dark", ThemeChoice::System, false, true},
      {"system light", ThemeChoice::System, true, false},
      {"system unreadable means light", ThemeChoice::System, std::nullopt, false},
      {"forced dark over a light system", ThemeChoice::Dark, true, true},
      {"forced light over a dark system", ThemeChoice::Light, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(darkThemeWanted(c.choice, c.appsUseLight), c.dark);
  }
}

}  // namespace
}  // namespace getid
