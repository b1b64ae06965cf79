#include "preferences_store.h"

#include "file_watch.h"
#include "storage.h"

namespace getid {

PreferencesStore::PreferencesStore(std::filesystem::path file, QObject* parent)
    : QObject(parent), file_(std::move(file)) {
  // A run killed during a write-back may have left its temporary file; it goes at the start.
  if (!file_.empty()) removeStaleTemporaries(file_);
  loaded_ = fileStampOf(file_);
  preferences_ = Preferences::load(file_);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { reloadIfChanged(); });
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { reloadIfChanged(); });
  watchFileAndFolder(watcher_, file_);
}

void PreferencesStore::reloadIfChanged() {
  watchFileAndFolder(watcher_, file_);
  // The folder also changes for unrelated reasons (the Documents folder); an unchanged file
  // keeps what is in memory, such as a view choice not yet written.
  const FileStamp now = fileStampOf(file_);
  if (now == loaded_) return;
  loaded_ = now;
  // What this run chose and has not written yet (the save dialog's view) stays chosen: it goes
  // over the new content, to be written back at close.
  const auto unsaved = preferences_.unsavedChanges();
  preferences_ = Preferences::load(file_);
  for (const auto& [key, value] : unsaved) preferences_.setString(key, value);
}

std::expected<void, Error> PreferencesStore::save() {
  if (file_.empty()) return std::unexpected(Error{"No storage folder"});
  auto saved = preferences_.save(file_);
  loaded_ = fileStampOf(file_);
  if (saved) preferences_.forgetUnsavedChanges();
  return saved;
}

}  // namespace getid
