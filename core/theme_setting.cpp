#include "theme_setting.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "json_scanner.h"
#include "storage.h"

namespace getid {
namespace {

// A settings file is a handful of bytes; anything larger is not ours and is not read.
constexpr std::uintmax_t kMaxFileSize = 64 * 1024;

std::optional<ThemeChoice> themeChoiceNamed(std::string_view name) {
  if (name == "dark") return ThemeChoice::Dark;
  if (name == "light") return ThemeChoice::Light;
  if (name == "system") return ThemeChoice::System;
  return std::nullopt;
}

}  // namespace

std::filesystem::path userSettingsFile() {
  const std::filesystem::path storage = storageFolder();
  if (storage.empty()) return {};
  return storage.parent_path() / "settings.json";
}

UserSettings parseUserSettings(std::string_view json) {
  UserSettings settings;
  // The rules this file has always been read by: 32 levels of containers at most, the object
  // included, and no unpaired surrogate escape.
  const auto members = scanJsonObject(json, {.maxDepth = 32, .loneSurrogates = false});
  if (!members) return settings;
  // Of duplicate keys the last counts.
  const auto last = [&](std::string_view key) -> const JsonMember* {
    for (auto it = members->rbegin(); it != members->rend(); ++it)
      if (it->key == key) return &*it;
    return nullptr;
  };
  if (const JsonMember* theme = last("theme")) {
    const std::optional<std::string> name = scanJsonString(theme->rawValue);
    if (const auto choice = name ? themeChoiceNamed(*name) : std::nullopt) settings.theme = *choice;
  }
  if (const JsonMember* scale = last("scale")) {
    // A number's text is all from_chars takes; other kinds fail it. Out of range keeps the default.
    const std::string& text = scale->rawValue;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc() && end == text.data() + text.size() && std::isfinite(value))
      settings.scale = value;
  }
  return settings;
}

UserSettings readUserSettings(const std::filesystem::path& file) {
  std::error_code ec;
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return {};
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxFileSize) return {};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return parseUserSettings(content);
}

bool darkThemeWanted(ThemeChoice choice, std::optional<bool> appsUseLightTheme) {
  switch (choice) {
    case ThemeChoice::Dark: return true;
    case ThemeChoice::Light: return false;
    case ThemeChoice::System: break;
  }
  return appsUseLightTheme.has_value() && !*appsUseLightTheme;
}

}  // namespace getid
