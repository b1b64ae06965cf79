#include "steady_heap.h"

#include <malloc.h>

namespace getid::bench {

void keepFreedMemoryInProcess() {
  // Setting either turns off glibc's sliding thresholds, which move with the largest block
  // freed so far.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

}  // namespace getid::bench
