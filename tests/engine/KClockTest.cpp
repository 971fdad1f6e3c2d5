// The millisecond clock over the machine's real counter.
#include "KClock.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

TEST(KClockTest, InitFindsTheCounterAndKeepsTheTotal) {
    // The total starts at a value of its own, so the bounds below show that Init leaves it alone
    // and Milliseconds adds to it.
    g_clockTotal = 1234;
    KClock::Init();
    EXPECT_TRUE(g_clockHasCounter);
    EXPECT_GT(g_clockFrequency, 0);
    uint32_t total = KClock::Milliseconds();
    EXPECT_GE(total, 1234u);
    EXPECT_LT(total, 1234u + 1000u);
}

TEST(KClockTest, MillisecondsGrowsWithRealTime) {
    KClock::Init();
    uint32_t before = KClock::Milliseconds();
    Sleep(100);
    uint32_t grown = KClock::Milliseconds() - before;
    EXPECT_GE(grown, 95u);
    EXPECT_LT(grown, 1000u);
}

TEST(KClockTest, ResyncLeavesOutTheWait) {
    KClock::Init();
    uint32_t before = KClock::Milliseconds();
    Sleep(1000); // a pause the frame limiters must not see
    KClock::Resync();
    Sleep(50);
    uint32_t grown = KClock::Milliseconds() - before;
    // Slept time is 1050 ms, of which the last 50 may count; the limit of 600 fails if the long
    // sleep slips in.
    EXPECT_GE(grown, 45u);
    EXPECT_LT(grown, 600u);
}

TEST(KClockTest, RawReadingFollowsTheCounter) {
    KClock::Init();
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    uint32_t expected = (uint32_t)((count.QuadPart * 1000) / g_clockFrequency);
    uint32_t raw = KClock::ReadRaw();
    // The counter is read before ReadRaw, so the difference starts at 0; a raw value behind
    // expected would wrap to a huge number and fail.
    EXPECT_LT(raw - expected, 100u);
}

TEST(KClockTest, WithoutCounterTheClockRunsOnTimeGetTime) {
    KClock::Init();
    g_clockHasCounter = false;
    uint32_t tick = GetTickCount();
    uint32_t raw = KClock::ReadRaw();
    // The flag is global, so it goes back before any check.
    g_clockHasCounter = true;
    // timeGetTime and GetTickCount share the system's start as origin.
    EXPECT_LT((uint32_t)(raw - tick + 100u), 200u);
}

TEST(KClockTest, TheTotalWrapsModulo2To32) {
    KClock::Init();
    // Six milliseconds bring this total to 0, so a 30 ms sleep ends near 24.
    g_clockTotal = 0xFFFFFFFFu - 5u;
    Sleep(30);
    uint32_t total = KClock::Milliseconds();
    EXPECT_GE(total, 20u);
    EXPECT_LT(total, 1000u);
}

} // namespace
