#include "preferences_store.h"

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
  watch();
}

void PreferencesStore::watch() {
  if (file_.empty()) return;
  // The folder reports a file that appears or is replaced by a rename (which drops the file's
  // own watch); the file reports writes in place.
  const QString folder = QString::fromStdString(file_.parent_path().string());
  const QString path = QString::fromStdString(file_.string());
  if (!watcher_.directories().contains(folder)) watcher_.addPath(folder);
  std::error_code ec;
  if (!watcher_.files().contains(path) && std::filesystem::exists(file_, ec)) watcher_.addPath(path);
}

void PreferencesStore::reloadIfChanged() {
  watch();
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
