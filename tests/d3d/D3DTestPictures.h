// Picture files and a probe for the Direct3D picture tests: files written by
// the imaging kit's own encoders into a temporary folder, and a KGraphicD3D
// whose fields the tests may read and whose reloads are recorded.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "KGraphicD3D.h"
#include "KImage.h"

namespace d3dtest {

struct Rgba {
    uint8_t r, g, b, a;
};

// A picture, rows from the top.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<Rgba> data;

    Pixels(int w, int h, Rgba fill = {0, 0, 0, 255})
        : width(w), height(h), data(static_cast<size_t>(w) * h, fill) {}
    Rgba &At(int x, int y) { return data[static_cast<size_t>(y) * width + x]; }
    const Rgba &At(int x, int y) const { return data[static_cast<size_t>(y) * width + x]; }
};

// Distinct colours: red grows with x, green with y, blue from both; alpha
// (when withAlpha) varies and is never 255 in the first pixel.
Pixels Gradient(int width, int height, bool withAlpha);

// A folder under the temporary path, removed with its files at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    std::string Path(const std::string &name) const;

private:
    std::string folder_;
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
};

// Writes the picture in a kit format (K_IMAGE_BMP, K_IMAGE_PNG, K_IMAGE_TGA,
// K_IMAGE_JPG). withAlpha gives the file an alpha channel (not for JPEG).
bool WritePicture(const std::string &path, int format, const Pixels &pixels, bool withAlpha);
std::vector<uint8_t> ReadBytes(const std::string &path);

// Exposes the picture's fields and records the loads RestoreSurface makes.
class Probe : public KGraphicD3D {
public:
    using KGraphicD3D::addressValue;
    using KGraphicD3D::blendDestination;
    using KGraphicD3D::blendSource;
    using KGraphicD3D::colorKeyEnabled;
    using KGraphicD3D::drawAlpha;
    using KGraphicD3D::fileName;
    using KGraphicD3D::filterValue;
    using KGraphicD3D::hasAlpha;
    using KGraphicD3D::hasMask;
    using KGraphicD3D::height;
    using KGraphicD3D::isKeyed;
    using KGraphicD3D::keyBlue;
    using KGraphicD3D::keyGreen;
    using KGraphicD3D::keyRed;
    using KGraphicD3D::keyX;
    using KGraphicD3D::keyY;
    using KGraphicD3D::linearFiltering;
    using KGraphicD3D::maskFileName;
    using KGraphicD3D::modAlpha;
    using KGraphicD3D::modBlue;
    using KGraphicD3D::modGreen;
    using KGraphicD3D::modRed;
    using KGraphicD3D::modulate;
    using KGraphicD3D::scaleX;
    using KGraphicD3D::scaleY;
    using KGraphicD3D::surface;
    using KGraphicD3D::textureHeight;
    using KGraphicD3D::textureWidth;
    using KGraphicD3D::trueColour;
    using KGraphicD3D::width;
    using KGraphicD3D::wrapRepeat;

    bool LoadPicture(const char *file, bool trueColour, bool hasAlpha) override;
    bool LoadPictureWithMask(const char *file, const char *maskFile, bool trueColour) override;
    bool LoadKeyedPicture(const char *file, int keyX, int keyY) override;

    // One line per load: "LoadPicture(name, 1, 0)" and the like.
    std::vector<std::string> loads;
};

} // namespace d3dtest
