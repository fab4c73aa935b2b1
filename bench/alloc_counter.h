#pragma once
// Counts heap allocations made through the global operator new (replaced for the whole benchmark
// executable). A benchmark reads the count before and after its timed loop and reports the difference per
// iteration as the counter "allocs". Memory that C libraries take with malloc is not counted.
#include <cstdint>

namespace bench {

/// Allocations through operator new since the process started, on every thread.
uint64_t AllocCount();

}  // namespace bench
