/*
 * Counts live heap bytes through the sanitizer's malloc and free hooks and keeps their highest sum
 * since the last Reset, for callers to compare with Limit.
 */
#include "PeakHeap.h"

#include <sanitizer/allocator_interface.h>

#include <cstdlib>

namespace {

long long g_live, g_peak;
bool g_installed;

void OnMalloc(const volatile void *, size_t bytes) {
    g_live += static_cast<long long>(bytes);
    if (g_live > g_peak)
        g_peak = g_live;
}

void OnFree(const volatile void *block) {
    g_live -= static_cast<long long>(__sanitizer_get_allocated_size(const_cast<void *>(block)));
}

} // namespace

void PeakHeap::Reset() {
    // Installing the hooks again would count each block twice.
    if (!g_installed) {
        __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
        g_installed = true;
    }
    g_live = g_peak = 0;
}

long long PeakHeap::Peak() {
    return g_peak;
}

long long PeakHeap::Limit() {
    static long long limit = -1;
    if (limit < 0) {
        const char *mb = getenv("FUZZ_PEAK_MB");
        // Unset or empty means 512 MB; 0 gives a limit of 0.
        limit = (mb && *mb ? atoll(mb) : 512) << 20;
    }
    return limit;
}
