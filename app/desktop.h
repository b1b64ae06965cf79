#pragma once
// What the window asks of the desktop beyond Qt: the title bar's colours and a message box for
// a start that failed before any window. One implementation per platform, chosen at build time.
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace getid {

// Windows: a dark title bar for `window` when `appsUseLightTheme` says dark at this moment.
// Elsewhere the window manager decides, and the setting is not read.
void applySystemTitleBar(QWidget& window,
                         const std::function<std::optional<bool>()>& appsUseLightTheme);

// Windows: `text` in an error box, since a windowed program has no console to show it. Elsewhere
// nothing; the caller has written it to standard error.
void showStartFailure(const QString& text);

}  // namespace getid
