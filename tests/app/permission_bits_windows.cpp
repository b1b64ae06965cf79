/*
 * Leaves saved_ null, so active() reports false and nothing is restored.
 */
#include "permission_bits.h"

namespace getid::test {

struct PermissionBitsApply::Saved {};

PermissionBitsApply::PermissionBitsApply() = default;
PermissionBitsApply::~PermissionBitsApply() = default;

}  // namespace getid::test
