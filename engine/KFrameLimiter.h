// Renderer-free frame pacing shared by the windows: the interval that
// SetMaxFrameRate stores and the busy wait that holds it after a flip. Each
// window keeps its own last-flip time and passes it in.
#pragma once

#include <cstdint>

class KFrameLimiter {
public:
    // Above 0: 1000 / framesPerSecond milliseconds (integer division); 0: no
    // limit (0); below 0: no limit and no wait for the retrace (-1).
    static int IntervalFor(int framesPerSecond);

    // frameStart is the KClock reading taken before the frame was presented.
    // When interval is above 0 and frameStart - *lastFlipTime is at most
    // interval (unsigned 32-bit difference), spins on KClock without sleeping
    // until interval milliseconds have passed since *lastFlipTime. Then
    // *lastFlipTime becomes the clock's current reading.
    static void Hold(int interval, uint32_t frameStart, uint32_t *lastFlipTime);
};
