#include "CommandLine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

SaverRoad ChooseRoad(const char *commandLine) {
    if (!commandLine) {
        return kRoadSlideshow;
    }
    if (strstr(commandLine, "/c")) {
        return kRoadSettings;
    }
    if (strstr(commandLine, "/p")) {
        return kRoadPreview;
    }
    return kRoadSlideshow;
}

HWND PreviewHost(const char *commandLine) {
    // The host passes "/p" and the handle; a line shorter than that has no number.
    if (strlen(commandLine) < 2) {
        return nullptr;
    }
    // Handles are 32-bit values, sign-extended on 64-bit Windows; strtol
    // reads like atoi but clamps a number that is too large.
    long value = strtol(commandLine + 2, nullptr, 10);
    return reinterpret_cast<HWND>(static_cast<intptr_t>(value));
}
