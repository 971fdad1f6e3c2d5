/*
 * Saves screenshots: the window writes a numbered file itself, or a caller's 32-bit pixels go
 * through a temporary KImage. That second path maps save formats 0 to 3 to KImage's constants and
 * fails on others. Channel swapping works in place, separately.
 */
#include "KScreenshot.h"

#include <cstdio>

#include "KImage.h"
#include "KKeyCode.h"
#include "KRenderWindow.h"
#include "KSystem.h"
#include "KUserInput.h"

int KScreenshot::ImageFormat(int saveFormat) {
    switch (saveFormat) {
    case 0:
        return K_IMAGE_BMP;
    case 1:
        return K_IMAGE_JPG;
    case 2:
        return K_IMAGE_TGA;
    case 3:
        return K_IMAGE_PNG;
    default:
        return K_IMAGE_NONE;
    }
}

void KScreenshot::FileName(int counter, char *buffer, size_t size) {
    if (buffer == nullptr || size == 0)
        return;
    snprintf(buffer, size, "screenshot%d.tga", counter);
}

// The counter rises before use, so 0 gives screenshot1.tga.
void KScreenshot::SaveNumbered(KRenderWindow *window, int *counter) {
    (*counter)++;
    // Even a counter of -2147483648 needs only 26 bytes, terminator included.
    char name[32];
    FileName(*counter, name, sizeof name);
    window->SaveScreen(KSystem::MakeAppPath(name), 2, 0, 0);
    KUserInput::WaitKeyReleased(K_VK_SNAPSHOT);
    KUserInput::WaitKeyReleased(K_VK_LSHIFT);
}

void KScreenshot::SwapRedBlue(uint8_t *pixels, size_t pixelCount) {
    for (size_t i = 0; i < pixelCount; i++) {
        uint8_t *p = pixels + i * 4;
        const uint8_t red = p[0];
        p[0] = p[2];
        p[2] = red;
    }
}

// Rows must be packed, width * 4 bytes each: 640 pixels take 2560.
bool KScreenshot::SaveBgra(const char *path, int saveFormat, const uint8_t *bgra, int width,
                           int height) {
    const int format = ImageFormat(saveFormat);
    if (format == K_IMAGE_NONE || path == nullptr || bgra == nullptr)
        return false;
    KImage image;
    if (!image.CreateFromArray(bgra, width, height, 32, width * 4, true))
        return false;
    return image.Save(path, format);
}
