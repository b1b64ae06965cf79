// The Windows setting for light or dark applications, as the window reads it: the registry value
// AppsUseLightTheme under HKCU\SOFTWARE\Microsoft\Windows\CurrentVersion\Themes\Personalize,
// set here with the reg program as a user or a policy would set it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "theme_setting.h"

namespace getid {
namespace {

const std::string kKey = R"(HKCU\SOFTWARE\Microsoft\Windows\CurrentVersion\Themes\Personalize)";

int reg(const std::string& arguments) {
  // Through cmd, as std::system does; reg.exe prints its own confirmation, which is not wanted.
  return std::system(("reg " + arguments + " >NUL 2>&1").c_str());
}

void setValue(const std::string& type, const std::string& data) {
  ASSERT_EQ(reg("add \"" + kKey + "\" /v AppsUseLightTheme /t " + type + " /d " + data + " /f"), 0);
}

void deleteValue() { reg("delete \"" + kKey + "\" /v AppsUseLightTheme /f"); }
void deleteKey() { reg("delete \"" + kKey + "\" /f"); }

std::optional<DWORD> currentValue() {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (::RegGetValueW(HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
    return std::nullopt;
  return value;
}

// One test for all cases: they share the one registry value, so they must not run in parallel.
TEST(WindowsThemeSetting, ZeroMeansDarkAndAnythingUnreadableMeansLight) {
  const std::optional<DWORD> before = currentValue();
  struct Case {
    const char* name;
    std::optional<std::pair<std::string, std::string>> value;  // type and data; nullopt: none
    bool deleteTheKey;
    std::optional<bool> appsUseLight;
  };
  const Case cases[] = {
      {"0", std::pair<std::string, std::string>{"REG_DWORD", "0"}, false, false},
      {"1", std::pair<std::string, std::string>{"REG_DWORD", "1"}, false, true},
      {"any other number", std::pair<std::string, std::string>{"REG_DWORD", "2"}, false, true},
      {"a string, even \"0\"", std::pair<std::string, std::string>{"REG_SZ", "0"}, false, std::nullopt},
      {"a 64-bit number", std::pair<std::string, std::string>{"REG_QWORD", "0"}, false, std::nullopt},
      {"value missing", std::nullopt, false, std::nullopt},
      {"key missing", std::nullopt, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    deleteValue();
    if (c.deleteTheKey) deleteKey();
    if (c.value) setValue(c.value->first, c.value->second);

    EXPECT_EQ(systemAppsUseLightTheme(), c.appsUseLight);
    // Following the system, only a readable 0 gives the dark variant; forcing ignores it.
    EXPECT_EQ(darkThemeWanted(ThemeChoice::System, systemAppsUseLightTheme()), c.appsUseLight == false);
    EXPECT_TRUE(darkThemeWanted(ThemeChoice::Dark, systemAppsUseLightTheme()));
    EXPECT_FALSE(darkThemeWanted(ThemeChoice::Light, systemAppsUseLightTheme()));
  }
  deleteValue();
  if (before) setValue("REG_DWORD", std::to_string(*before));
}

TEST(WindowsThemeSetting, IsWatchedHere) { EXPECT_TRUE(kSystemThemeSettingWatchable); }

}  // namespace
}  // namespace getid
