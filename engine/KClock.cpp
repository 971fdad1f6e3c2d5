// Millisecond clock over the performance counter, or timeGetTime where the
// machine has no counter.
#include "KClock.h"

#include <windows.h>
// windows.h first: mmsystem.h needs its types.
#include <mmsystem.h>

int64_t g_clockFrequency;
bool g_clockHasCounter;
uint32_t g_clockLastReading;
uint32_t g_clockTotal;

void KClock::Init() {
    LARGE_INTEGER frequency;
    g_clockHasCounter = QueryPerformanceFrequency(&frequency) != 0;
    g_clockFrequency = g_clockHasCounter ? frequency.QuadPart : 0;
    g_clockLastReading = ReadRaw();
}

uint32_t KClock::ReadRaw() {
    // A zero frequency would divide by zero: fall back as without a counter.
    if (g_clockHasCounter && g_clockFrequency > 0) {
        LARGE_INTEGER count;
        QueryPerformanceCounter(&count);
        // The product wraps modulo 2^64 (done unsigned, where wrapping is
        // defined), then divides as a signed value.
        int64_t scaled = (int64_t)((uint64_t)count.QuadPart * 1000u);
        return (uint32_t)(scaled / g_clockFrequency);
    }
    return timeGetTime();
}

void KClock::Resync() {
    g_clockLastReading = ReadRaw();
}

uint32_t KClock::Milliseconds() {
    uint32_t raw = ReadRaw();
    g_clockTotal += raw - g_clockLastReading; // modulo 2^32, so a wrap still counts
    g_clockLastReading = raw;
    return g_clockTotal;
}
