#pragma once
// Monotonic millisecond clock for time-outs and pacing; never jumps with the wall clock.
#include <cstdint>

uint64_t MonotonicMs();
