/*
 * Makes test pictures, writes them to files, reads files back as bytes and records the loads of a
 * Direct3D picture. Pixels, as Gradient fills them, are repacked by WritePicture into the byte
 * layout that KImage encodes, and TempFolder supplies paths that vanish with it. Probe notes each
 * load call in its list and then passes it on to KGraphicD3D unchanged.
 */
#include "D3DTestPictures.h"

#include <cstdio>

namespace d3dtest {

Pixels Gradient(int width, int height, bool withAlpha) {
    Pixels p(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgba &c = p.At(x, y);
            // Spreads 0..width-1 over 0..255: with a width of 5, x = 2 gives 510 / 4 = 127. A
            // width of 1 divides by 1 instead of 0.
            c.r = static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
            c.g = static_cast<uint8_t>(y * 255 / (height > 1 ? height - 1 : 1));
            c.b = static_cast<uint8_t>((x * 7 + y * 13) & 0xFF);
            // Alpha stays within 16..215, so no pixel is fully clear or fully opaque: the first
            // has 16, and x = 40 in the top row wraps round to 16 again.
            c.a = withAlpha ? static_cast<uint8_t>(16 + (x * 5 + y * 3) % 200) : 255;
        }
    }
    return p;
}

TempFolder::TempFolder() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    static int counter = 0;
    char name[MAX_PATH];
    // The process id keeps test programs that run at the same time apart, and the counter does so
    // for folders within one process. No separator follows the base because GetTempPathA ends its
    // result with a backslash.
    snprintf(name, sizeof name, "%sd3dpictest_%lu_%d", base, GetCurrentProcessId(), ++counter);
    CreateDirectoryA(name, nullptr);
    folder_ = name;
}

TempFolder::~TempFolder() {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder_ + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // This passes over "." and "..", which are listed as directories. A real subfolder
            // would be left too, and RemoveDirectoryA would then fail, as it removes only empty
            // folders.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                DeleteFileA((folder_ + "\\" + found.cFileName).c_str());
            }
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    RemoveDirectoryA(folder_.c_str());
}

std::string TempFolder::Path(const std::string &name) const {
    return folder_ + "\\" + name;
}

bool WritePicture(const std::string &path, int format, const Pixels &pixels, bool withAlpha) {
    const int bpp = withAlpha ? 32 : 24;
    const int bytes = bpp / 8;
    const int rowBytes = pixels.width * bytes;
    // Rows are packed without padding: 5 pixels at 24 bits take 15 bytes, and that row length is
    // handed to CreateFromArray along with the data.
    std::vector<uint8_t> bgra(static_cast<size_t>(rowBytes) * pixels.height);
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            const Rgba &c = pixels.At(x, y);
            uint8_t *p = &bgra[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * bytes];
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            // At 24 bits a pixel has no fourth byte: p[3] would be the next pixel's blue, or lie
            // past the end of the buffer for the last one.
            if (withAlpha)
                p[3] = c.a;
        }
    }
    KImage image;
    if (!image.CreateFromArray(bgra.data(), pixels.width, pixels.height, bpp, rowBytes, false)) {
        return false;
    }
    return image.Save(path.c_str(), format);
}

std::vector<uint8_t> ReadBytes(const std::string &path) {
    std::vector<uint8_t> bytes;
    FILE *file = fopen(path.c_str(), "rb");
    // A file that cannot be opened gives the same empty result as a file of no bytes.
    if (!file)
        return bytes;
    uint8_t buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(file);
    return bytes;
}

bool Probe::LoadPicture(const char *file, bool trueColourFlag, bool hasAlphaFlag) {
    // Recorded before the load runs, so that a load that fails is listed too.
    loads.push_back(std::string("LoadPicture(") + file + ", " + (trueColourFlag ? "1" : "0") +
                    ", " + (hasAlphaFlag ? "1" : "0") + ")");
    return KGraphicD3D::LoadPicture(file, trueColourFlag, hasAlphaFlag);
}

bool Probe::LoadPictureWithMask(const char *file, const char *maskFile, bool trueColourFlag) {
    // The mask name may be null, which must not be appended to a std::string, so the word "null"
    // is recorded for it.
    loads.push_back(std::string("LoadPictureWithMask(") + file + ", " +
                    (maskFile ? maskFile : "null") + ", " + (trueColourFlag ? "1" : "0") + ")");
    return KGraphicD3D::LoadPictureWithMask(file, maskFile, trueColourFlag);
}

bool Probe::LoadKeyedPicture(const char *file, int keyXValue, int keyYValue) {
    loads.push_back(std::string("LoadKeyedPicture(") + file + ", " + std::to_string(keyXValue) +
                    ", " + std::to_string(keyYValue) + ")");
    return KGraphicD3D::LoadKeyedPicture(file, keyXValue, keyYValue);
}

} // namespace d3dtest
