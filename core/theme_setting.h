#pragma once
// Our user-wide settings (theme and scale) and the system's light/dark choice for applications.
// Qt-free so that the Windows build can test it on its own.
#include <filesystem>
#include <optional>
#include <string_view>

namespace getid {

enum class ThemeChoice { System, Dark, Light };

struct UserSettings {
  ThemeChoice theme = ThemeChoice::System;
  double scale = 1.0;  // as written; the window decides what a value <= 0 means
};

// settings.json in our per-user folder "dornaly", next to the storage folder; empty when there
// is no per-user folder.
std::filesystem::path userSettingsFile();

// A JSON object with "theme": "dark" | "light" | "system" and "scale": number. Anything
// missing, of another kind or unparsable keeps its default.
UserSettings parseUserSettings(std::string_view json);

// A missing or unreadable file gives the defaults.
UserSettings readUserSettings(const std::filesystem::path& file);

// The system's "apps use light theme" setting (Windows: AppsUseLightTheme under
// HKCU\SOFTWARE\Microsoft\Windows\CurrentVersion\Themes\Personalize); nullopt when it cannot
// be read, which is always the case on systems without it.
std::optional<bool> systemAppsUseLightTheme();

// Whether the system setting exists here at all, i.e. whether watching it makes sense.
extern const bool kSystemThemeSettingWatchable;

// Dark when forced, or when following the system and the system says "not light".
bool darkThemeWanted(ThemeChoice choice, std::optional<bool> appsUseLightTheme);

}  // namespace getid
