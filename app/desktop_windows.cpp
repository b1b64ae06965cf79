// Windows: the title bar is the desktop window manager's, dark only on request; a failed start
// gets a message box.
#include <QWidget>

#include "desktop.h"

#include <dwmapi.h>
#include <windows.h>

namespace getid {

void applySystemTitleBar(QWidget& window,
                         const std::function<std::optional<bool>()>& appsUseLightTheme) {
  const std::optional<bool> light = appsUseLightTheme ? appsUseLightTheme() : std::nullopt;
  const BOOL dark = light.has_value() && !*light;
  constexpr DWORD kUseImmersiveDarkMode = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE
  ::DwmSetWindowAttribute(reinterpret_cast<HWND>(window.winId()), kUseImmersiveDarkMode, &dark,
                          sizeof dark);
}

void showStartFailure(const QString& text) {
  ::MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text.utf16()), L"getid",
                MB_OK | MB_ICONERROR);
}

}  // namespace getid
