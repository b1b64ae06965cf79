#pragma once
// Driving the save path offscreen: find the open panels, settle queued work.
#include <QApplication>
#include <QWidget>

#include <ostream>
#include <vector>

#include "error_dialog.h"
#include "permission_bits.h"
#include "save_dialog.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace getid::test {

// Runs queued calls and deletes closed panels.
inline void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

template <typename Panel>
std::vector<Panel*> visible() {
  std::vector<Panel*> found;
  for (QWidget* widget : QApplication::allWidgets())
    if (auto* panel = qobject_cast<Panel*>(widget); panel && panel->isVisible())
      found.push_back(panel);
  return found;
}

inline SaveDialog* onlySaveDialog() {
  const auto dialogs = visible<SaveDialog>();
  return dialogs.size() == 1 ? dialogs.front() : nullptr;
}

inline MessageDialog* onlyMessage() {
  const auto messages = visible<MessageDialog>();
  return messages.size() == 1 ? messages.front() : nullptr;
}

}  // namespace getid::test
