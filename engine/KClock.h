// The engine's millisecond time base. Milliseconds adds up the time between
// readings; Resync moves the last reading so that a wait is left out.
#pragma once

#include <cstdint>

extern int64_t g_clockFrequency;    // performance-counter counts per second
extern bool g_clockHasCounter;      // the performance counter is available
extern uint32_t g_clockLastReading; // the raw reading taken last
extern uint32_t g_clockTotal;       // milliseconds counted so far

class KClock {
public:
    // Reads the counter's frequency and takes a fresh reading; the total stays.
    static void Init();
    // Milliseconds since the time base's origin, modulo 2^32.
    static uint32_t ReadRaw();
    // Drops the time since the previous reading.
    static void Resync();
    // Adds the time since the previous reading to the total and returns it.
    static uint32_t Milliseconds();
};
