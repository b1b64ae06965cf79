#pragma once
// Driving the save path offscreen: find the open panels, settle queued work.
#include <QApplication>
#include <QWidget>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ostream>
#include <vector>

#include "error_dialog.h"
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

// For its scope, on this thread, root loses its power to pass over permission bits
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so a folder without write or read permission refuses
// the test as it refuses a user. active() is false when that could not be arranged.
class PermissionBitsApply {
 public:
  PermissionBitsApply() {
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    active_ = ::syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~PermissionBitsApply() {
    if (active_) ::syscall(SYS_capset, &header_, saved_);
  }
  PermissionBitsApply(const PermissionBitsApply&) = delete;
  PermissionBitsApply& operator=(const PermissionBitsApply&) = delete;
  bool active() const { return active_; }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

}  // namespace getid::test
