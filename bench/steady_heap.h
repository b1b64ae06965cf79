#pragma once
// A long-running program reuses the memory it frees; a benchmark's answer must not depend on
// where the C library's heuristics happen to stand after the benchmarks that ran before it.

namespace getid::bench {

// Serves every allocation from the heap and keeps freed memory in the process (no mmap for
// large blocks, no trimming), fixed for the whole run: each iteration of both sides then sees
// the steady state of a process that has done the same work before.
void keepFreedMemoryInProcess();

}  // namespace getid::bench
