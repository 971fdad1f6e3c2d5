// Frame pacing shared by the windows: the interval a frame rate gives and the
// wait that holds it, against the engine's real clock.
#include "KFrameLimiter.h"

#include <gtest/gtest.h>

#include "KClock.h"

namespace {

struct RateCase {
    int framesPerSecond;
    int interval;
};

class KFrameLimiterRateTest : public testing::TestWithParam<RateCase> {};

TEST_P(KFrameLimiterRateTest, IntervalIsWholeMillisecondsOrNoLimit) {
    EXPECT_EQ(KFrameLimiter::IntervalFor(GetParam().framesPerSecond), GetParam().interval);
}

// 3000 frames a second rounds down to 0: no limit. Below 0 also drops the
// wait for the retrace (-1).
INSTANTIATE_TEST_SUITE_P(Rates, KFrameLimiterRateTest,
                         testing::Values(RateCase{30, 33}, RateCase{60, 16}, RateCase{1, 1000},
                                         RateCase{1000, 1}, RateCase{3000, 0}, RateCase{0, 0},
                                         RateCase{-5, -1}, RateCase{-1, -1}));

TEST(KFrameLimiterTest, HoldsUntilTheIntervalHasPassedSinceTheLastFlip) {
    KClock::Init();
    uint32_t last = KClock::Milliseconds();
    KFrameLimiter::Hold(40, last, &last);
    const uint32_t first = last;
    KFrameLimiter::Hold(40, KClock::Milliseconds(), &last);
    EXPECT_GE(last - first, 40u);
    EXPECT_LE(last, KClock::Milliseconds());
}

TEST(KFrameLimiterTest, ALateFrameOrNoLimitDoesNotWaitButStillTakesTheTime) {
    KClock::Init();
    const uint32_t now = KClock::Milliseconds();
    // The frame started more than the interval after the last flip, which
    // was just now: no wait, although 40 ms have not passed since.
    uint32_t last = now;
    KFrameLimiter::Hold(40, now + 41, &last);
    EXPECT_LT(last - now, 40u);

    for (int interval : {0, -1}) {
        const uint32_t before = KClock::Milliseconds();
        uint32_t flip = before;
        KFrameLimiter::Hold(interval, before, &flip);
        EXPECT_LT(flip - before, 40u) << interval;
    }
    KFrameLimiter::Hold(40, now, nullptr);
}

} // namespace
