// Systems without a system-wide light/dark setting for applications: always light.
#include "theme_setting.h"

namespace getid {

const bool kSystemThemeSettingWatchable = false;

std::optional<bool> systemAppsUseLightTheme() { return std::nullopt; }

}  // namespace getid
