// Tells every top-level window that the colour setting changed, as Windows does when the user
// switches between light and dark apps; `reg add` under wine changes the value silently.
#include <windows.h>

int wmain() {
  DWORD_PTR result = 0;
  const LRESULT sent =
      SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                          reinterpret_cast<LPARAM>(L"ImmersiveColorSet"), SMTO_ABORTIFHUNG, 2000,
                          &result);
  return sent ? 0 : 1;
}
