// Windows: paths are UTF-16 with backslashes; the dialog's forward slashes are turned around at
// this border in both directions. The home folder is the profile folder, %USERPROFILE%.
#include <QDir>
#include <QtGlobal>

#include "dialog_paths.h"

namespace getid {

QString fromPath(const std::filesystem::path& path) {
  return QDir::fromNativeSeparators(QString::fromStdWString(path.native()));
}

std::filesystem::path toPath(const QString& path) {
  return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
}

// The folder that the storage folder, and so "App Files", lies in (storage.h). QDir::homePath()
// asks the process token instead, and falls back to the root when it knows none.
QString homeFolder() {
  const QString profile = qEnvironmentVariable("USERPROFILE");
  if (profile.isEmpty()) qWarning("save dialog: the home folder is unknown (USERPROFILE is not set)");
  return QDir::fromNativeSeparators(profile);
}

}  // namespace getid
