#pragma once
// preferences.json for the life of the window: read at start, read again whenever the file
// changes on disk, and written back at close.
#include <QFileSystemWatcher>
#include <QObject>
#include <expected>
#include <filesystem>

#include "file_stamp.h"
#include "preferences.h"

namespace getid {

class PreferencesStore : public QObject {
 public:
  explicit PreferencesStore(std::filesystem::path file, QObject* parent = nullptr);

  // The same object for the whole run; a reload replaces its content, never the object.
  Preferences& preferences() { return preferences_; }
  const std::filesystem::path& file() const { return file_; }

  // Writes the object back (Preferences::save leaves a file it could not parse alone).
  std::expected<void, Error> save();

 private:
  void reloadIfChanged();

  std::filesystem::path file_;
  Preferences preferences_;
  FileStamp loaded_;
  QFileSystemWatcher watcher_;
};

}  // namespace getid
