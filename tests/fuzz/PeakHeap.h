// The heap one fuzz input holds at its peak, counted through ASan's malloc
// and free hooks from the last Reset on.
#pragma once

class PeakHeap {
public:
    // Installs the hooks on the first call; starts a count at zero.
    static void Reset();
    // Most bytes held at once since Reset, beyond what was held then.
    static long long Peak();
    // The most heap one input may hold at its peak: FUZZ_PEAK_MB, by default
    // 512, twice the kit's pixel cap; 0 turns the check off.
    static long long Limit();
};
