// getid: the lookup window. Arguments are ignored; the exit status is 0 after the window has
// closed and 1 when no window could be opened.
#include <QApplication>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "desktop.h"
#include "device_lookup.h"
#include "lookup_window.h"
#include "preferences_store.h"
#include "storage.h"
#include "theme.h"
#include "theme_setting.h"

namespace {

QtMessageHandler toolkitMessageHandler = nullptr;

[[noreturn]] void failWindowCreation(const QString& cause) {
  const QString text = QStringLiteral("Window creation error: ") + cause;
  std::fprintf(stderr, "getid: %s\n", text.toLocal8Bit().constData());
  getid::showStartFailure(text);
  std::fflush(nullptr);
  std::_Exit(1);
}

// Qt reports a platform that cannot start (no display, no usable plugin) through qFatal, which
// would abort; until the window is up that becomes a clean exit with status 1.
void exitOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) failWindowCreation(message);
  toolkitMessageHandler(type, context, message);
}

}  // namespace

int main(int argc, char* argv[]) {
  // Qt scales by the monitor's exact ratio; the window rounds the rest itself (ui_scale.h).
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
      Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  toolkitMessageHandler = qInstallMessageHandler(exitOnFatal);

  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("dornaly"));
  QCoreApplication::setApplicationName(QStringLiteral("dornaly.getid"));
  QApplication::setStyle(QStringLiteral("Fusion"));  // the one style that honours both palettes

  if (!getid::ensureStorageFolder()) qWarning("getid: cannot create the storage folder");
  getid::Theme theme(getid::userSettingsFile(), &getid::systemAppsUseLightTheme,
                     getid::kSystemThemeSettingWatchable);
  getid::PreferencesStore preferences(getid::preferencesFile());
  getid::LookupWindow window(preferences, getid::deviceClientLookup(), getid::userSettingsFile());
  theme.applyTitleBar(window);
  window.show();
  if (!window.windowHandle() || !window.windowHandle()->handle())
    failWindowCreation(QStringLiteral("the window system did not create the window"));
  qInstallMessageHandler(toolkitMessageHandler);
  return app.exec();
}
