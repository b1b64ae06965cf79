// POSIX: paths are bytes in the locale's encoding (Qt's file name codec); the home folder is the
// one HOME names.
#include <QByteArray>
#include <QFile>
#include <QtGlobal>

#include "dialog_paths.h"

namespace getid {

QString fromPath(const std::filesystem::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

std::filesystem::path toPath(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString homeFolder() {
  const QString home = qEnvironmentVariable("HOME");
  if (home.isEmpty()) qWarning("save dialog: the home folder is unknown (HOME is not set)");
  return home;
}

}  // namespace getid
