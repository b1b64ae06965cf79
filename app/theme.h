#pragma once
// Light or dark content colours: our settings file can force either, otherwise the system's
// setting for applications decides. Both are watched, and a change recolours the window at once.
#include <QFileSystemWatcher>
#include <QObject>
#include <QPalette>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

namespace getid {

QPalette lightPalette();
QPalette darkPalette();

class Theme : public QObject {
 public:
  using SystemSetting = std::function<std::optional<bool>()>;  // "apps use light theme"

  // Reads both settings, applies the palette to the application and starts watching.
  Theme(std::filesystem::path settingsFile, SystemSetting systemSetting, bool watchSystem,
        QObject* parent = nullptr);

  bool dark() const { return dark_; }

  // Reads both settings again and recolours when the variant changed.
  void refresh();

  // Windows: a dark title bar when the system setting is dark at this moment (it does not
  // follow later changes). Elsewhere the window manager decides.
  void applyTitleBar(QWidget& window) const;

 private:

  std::filesystem::path settingsFile_;
  SystemSetting systemSetting_;
  QFileSystemWatcher watcher_;
  QTimer systemPoll_;
  bool dark_ = false;
  bool applied_ = false;
};

}  // namespace getid
