// POSIX desktops: the window manager draws the title bar, and a failed start is reported on
// standard error only.
#include "desktop.h"

namespace getid {

void applySystemTitleBar(QWidget&, const std::function<std::optional<bool>()>&) {}

void showStartFailure(const QString&) {}

}  // namespace getid
