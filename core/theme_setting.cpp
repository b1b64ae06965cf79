#include "theme_setting.h"

// Header-only Boost.JSON: this file compiles its sources, so nothing else in the build may.
#include <boost/json/src.hpp>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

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
  boost::system::error_code ec;
  const boost::json::value root = boost::json::parse(json, ec);
  if (ec || !root.is_object()) return settings;
  const boost::json::object& object = root.as_object();
  if (const auto* theme = object.if_contains("theme"); theme && theme->is_string()) {
    const boost::json::string& name = theme->as_string();
    if (auto choice = themeChoiceNamed({name.data(), name.size()})) settings.theme = *choice;
  }
  if (const auto* scale = object.if_contains("scale"); scale && scale->is_number()) {
    const double value = scale->to_number<double>(ec);
    if (!ec && std::isfinite(value)) settings.scale = value;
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
