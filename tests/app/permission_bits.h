#pragma once
// For its scope, on this thread, root loses its power to pass over permission bits
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so a folder without write or read permission refuses
// the test as it refuses a user. active() is false when that could not be arranged, as always on
// Windows, where the bits do not govern access.
#include <memory>

namespace getid::test {

class PermissionBitsApply {
 public:
  PermissionBitsApply();
  ~PermissionBitsApply();
  PermissionBitsApply(const PermissionBitsApply&) = delete;
  PermissionBitsApply& operator=(const PermissionBitsApply&) = delete;
  bool active() const { return saved_ != nullptr; }

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

}  // namespace getid::test
