// The cursor with which a paragraph is broken into lines: where the current
// line starts in the working copy, where the line chosen for it ends, and
// whether a line feed was met while it was measured.
#pragma once

#include <cstdint>

struct KLineSpan {
    int32_t start;    // index of the line's first byte
    int32_t end;      // index one past the line's last byte
    bool newlineSeen; // a line feed was met (and turned into a space)
};
