/*
 * Reads the calling thread's capability sets, clears two effective bits for the object's lifetime
 * and writes the original sets back on destruction.
 */
#include "permission_bits.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace getid::test {

struct PermissionBitsApply::Saved {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
};

PermissionBitsApply::PermissionBitsApply() {
  auto saved = std::make_unique<Saved>();
  if (::syscall(SYS_capget, &saved->header, saved->data) != 0) return;
  __user_cap_data_struct reduced[2] = {saved->data[0], saved->data[1]};
  // Both numbers are below 32, so the first element holds them; permitted keeps them, which lets
  // the destructor raise them again.
  reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
  if (::syscall(SYS_capset, &saved->header, reduced) == 0) saved_ = std::move(saved);
}

PermissionBitsApply::~PermissionBitsApply() {
  if (saved_) ::syscall(SYS_capset, &saved_->header, saved_->data);
}

}  // namespace getid::test
