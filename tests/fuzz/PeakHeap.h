// The heap one fuzz input holds at its peak, counted through ASan's malloc
// and free hooks from the last Reset on.
#pragma once

class PeakHeap {
public:
    // Installs the hooks on the first call; starts a count at zero.
    static void Reset();
    // Most bytes held at once since Reset, beyond what was held then.
    static long long Peak();
};
