// Windows: paths are UTF-16 with backslashes; the dialog's forward slashes are turned around at
// this border in both directions.
#include <QDir>

#include "dialog_paths.h"

namespace getid {

QString fromPath(const std::filesystem::path& path) {
  return QDir::fromNativeSeparators(QString::fromStdWString(path.native()));
}

std::filesystem::path toPath(const QString& path) {
  return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
}

QString homeFolder() { return QDir::homePath(); }

}  // namespace getid
