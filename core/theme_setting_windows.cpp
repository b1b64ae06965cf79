// The Windows setting for light or dark applications, read from the current user's registry.
#include <windows.h>

#include "theme_setting.h"

namespace getid {

const bool kSystemThemeSettingWatchable = true;

std::optional<bool> systemAppsUseLightTheme() {
  DWORD value = 0;
  DWORD size = sizeof value;
  const LSTATUS status = ::RegGetValueW(
      HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
      L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return value != 0;
}

}  // namespace getid
