/*
 * Turns a frame rate into whole milliseconds and spins until that time has passed since the last
 * flip.
 */
#include "KFrameLimiter.h"

#include "KClock.h"

int KFrameLimiter::IntervalFor(int framesPerSecond) {
    // 60 gives 16; rates above 1000 give 0, which Hold does not wait for.
    if (framesPerSecond > 0)
        return 1000 / framesPerSecond;
    if (framesPerSecond == 0)
        return 0;
    return -1;
}

void KFrameLimiter::Hold(int interval, uint32_t frameStart, uint32_t *lastFlipTime) {
    if (lastFlipTime == nullptr)
        return;
    if (interval > 0 && frameStart - *lastFlipTime <= static_cast<uint32_t>(interval)) {
        while (KClock::Milliseconds() - *lastFlipTime < static_cast<uint32_t>(interval)) {
        }
    }
    *lastFlipTime = KClock::Milliseconds();
}
