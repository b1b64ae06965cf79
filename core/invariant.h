#pragma once
// GETID_ASSERT(condition): a rule the code relies on, checked in the sanitizer and fuzz builds
// (GETID_CHECKS) so that a broken invariant stops the run where it breaks, not later as a crash
// or a wrong symbol. Release builds compile it out: the condition is not evaluated.

#include <cstdio>
#include <cstdlib>

namespace getid::detail {

[[noreturn]] inline void invariantFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant failed: %s\n", file, line, condition);
    std::abort();
}

}  // namespace getid::detail

#if defined(GETID_CHECKS)
#define GETID_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : ::getid::detail::invariantFailed(#condition, __FILE__, __LINE__))
#else
#define GETID_ASSERT(condition) static_cast<void>(sizeof((condition) ? 1 : 0))
#endif
