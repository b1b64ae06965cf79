#pragma once
// Watching one file of ours (preferences.json, settings.json) for changes by another program.
#include <QFileSystemWatcher>
#include <QString>
#include <filesystem>
#include <system_error>

namespace getid {

// The folder tells when the file appears or is replaced by a rename; the file itself when it is
// written in place. A replaced file drops out of the watch: call this again after each change.
inline void watchFileAndFolder(QFileSystemWatcher& watcher, const std::filesystem::path& file) {
  if (file.empty()) return;
  const QString folder = QString::fromStdString(file.parent_path().string());
  const QString path = QString::fromStdString(file.string());
  if (!watcher.directories().contains(folder)) watcher.addPath(folder);
  std::error_code ec;
  if (!watcher.files().contains(path) && std::filesystem::exists(file, ec)) watcher.addPath(path);
}

}  // namespace getid
