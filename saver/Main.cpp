// The screensaver's entry point: the host starts it with "/c" for the
// settings dialog, "/p <window>" for the preview, or anything else for the
// full-screen slideshow.
#include <windows.h>

#include "AppState.h"
#include "CommandLine.h"
#include "KRenderWindowD3D.h"
#include "KSystem.h"
#include "Preferences.h"
#include "Preview.h"
#include "SettingsDialog.h"
#include "Slideshow.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR commandLine,
                   int /*showCommand*/) {
    KSystem::InitPaths();
    LoadPreferences();

    switch (ChooseRoad(commandLine)) {
    case kRoadSettings:
        RunSettingsDialog();
        return 0;
    case kRoadPreview:
        return RunPreview(instance, PreviewHost(commandLine));
    case kRoadSlideshow:
        break;
    }

    // One Direct3D slideshow at a time; an OpenGL one has another class and
    // is not found.
    if (FindWindowA(kD3DWindowClassName, kWindowTitle)) {
        return 0;
    }
    return RunSlideshow();
}
