/*
 * Chooses between a light and a dark palette from the user's settings file and the system setting,
 * and applies it to the whole application. The constructor connects the file watcher and, if asked
 * to, a timer to refresh(), then calls it once for the first palette. Each refresh() reads both
 * sources anew and touches the application only when the outcome has changed.
 */
#include "theme.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

#include "desktop.h"
#include "file_watch.h"
#include "theme_setting.h"

namespace getid {
namespace {

// The system setting has no change signal we can use portably; reading it is a cheap registry
// query, so it is polled.
constexpr int kSystemPollMs = 1000;

}  // namespace

namespace {

// Every role of every group is set, so nothing is taken from the system's own palette: on
// Windows that one is dark while the system is dark, and a light choice over it came out grey.
QPalette fullPalette(const QColor& window, const QColor& base, const QColor& text,
                     const QColor& disabledText, const QColor& button, const QColor& highlight,
                     const QColor& disabledHighlight, const QColor& shadow) {
  QPalette p;
  // Without a group, setColor() fills the active, inactive and disabled groups alike. The disabled
  // colours at the end must therefore come last, or these calls would overwrite them.
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, disabledText);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, button);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::red);
  p.setColor(QPalette::Link, highlight);
  p.setColor(QPalette::LinkVisited, highlight.darker(130));
  p.setColor(QPalette::Highlight, highlight);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Light, button.lighter(150));
  p.setColor(QPalette::Midlight, button.lighter(125));
  p.setColor(QPalette::Mid, button.darker(120));
  p.setColor(QPalette::Dark, button.darker(150));
  p.setColor(QPalette::Shadow, shadow);
  p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
  p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
  p.setColor(QPalette::Disabled, QPalette::Base, window);
  p.setColor(QPalette::Disabled, QPalette::Highlight, disabledHighlight);
  p.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledText);
  return p;
}

}  // namespace

QPalette lightPalette() {
  return fullPalette(QColor(239, 239, 239), Qt::white, Qt::black, QColor(120, 120, 120),
                     QColor(239, 239, 239), QColor(48, 140, 198), QColor(145, 145, 145),
                     QColor(118, 118, 118));
}

QPalette darkPalette() {
  return fullPalette(QColor(45, 45, 45), QColor(30, 30, 30), QColor(230, 230, 230),
                     QColor(128, 128, 128), QColor(53, 53, 53), QColor(42, 130, 218),
                     QColor(80, 80, 80), Qt::black);
}

Theme::Theme(std::filesystem::path settingsFile, SystemSetting systemSetting, bool watchSystem,
             QObject* parent)
    : QObject(parent), settingsFile_(std::move(settingsFile)), systemSetting_(std::move(systemSetting)) {
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { refresh(); });
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { refresh(); });
  if (watchSystem) {
    connect(&systemPoll_, &QTimer::timeout, this, &Theme::refresh);
    systemPoll_.start(kSystemPollMs);
  }
  // Comes after the connections and gives the application its palette before the constructor
  // returns.
  refresh();
}

void Theme::refresh() {
  // Repeated on each refresh, because QFileSystemWatcher stops watching a file that is removed or
  // replaced, as many editors do on saving. It precedes the reading so that a change made in
  // between still triggers a new refresh.
  watchFileAndFolder(watcher_, settingsFile_);
  const UserSettings settings = readUserSettings(settingsFile_);
  // An empty systemSetting_ counts as an unknown system choice.
  const bool dark = darkThemeWanted(settings.theme, systemSetting_ ? systemSetting_() : std::nullopt);
  // applied_ lets the first call through even if the result equals the initial dark_. Later the
  // timer comes by every second, and setting an equal palette each time would be needless work for
  // the widgets.
  if (applied_ && dark == dark_) return;
  dark_ = dark;
  applied_ = true;
  QApplication::setPalette(dark ? darkPalette() : lightPalette());
}

void Theme::applyTitleBar(QWidget& window) const { applySystemTitleBar(window, systemSetting_); }

}  // namespace getid
