// Picture files as both renderers read them from the disk: a file far larger
// than its picture, or one whose header declares a picture past the kit's
// limits, costs neither the memory nor the reading of its whole length.
// The large files are sparse (extended with SetEndOfFile), so no test writes
// more than the picture's own bytes.
#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "KGraphicD3D.h"
#include "KGraphicGL.h"
#include "KImage.h"
#include "KImageTestFiles.h"

using namespace kimagetest;

namespace {

// The process's resident and private memory, as the system counts them.
struct Memory {
    size_t resident = 0;
    size_t committed = 0;
};

Memory ReadMemory() {
    typedef BOOL(WINAPI * Query)(HANDLE, PPROCESS_MEMORY_COUNTERS, DWORD);
    static const Query query = reinterpret_cast<Query>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "K32GetProcessMemoryInfo")));
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    Memory m;
    if (query && query(GetCurrentProcess(), &counters, sizeof counters)) {
        m.resident = counters.WorkingSetSize;
        m.committed = counters.PagefileUsage;
    }
    return m;
}

// The highest of either counter while work runs, past what it was before,
// sampled about every millisecond by a thread of its own: a buffer the size
// of a large file is held for far longer than that.
struct Growth {
    size_t resident = 0;
    size_t committed = 0;
};

Growth MeasureGrowth(const std::function<void()> &work) {
    struct Sampler {
        volatile LONG stop = 0;
        Memory peak;
        static DWORD WINAPI Run(void *self) {
            Sampler *s = static_cast<Sampler *>(self);
            while (!s->stop) {
                s->Take();
                Sleep(1);
            }
            return 0;
        }
        void Take() {
            const Memory now = ReadMemory();
            peak.resident = now.resident > peak.resident ? now.resident : peak.resident;
            peak.committed = now.committed > peak.committed ? now.committed : peak.committed;
        }
    } sampler;
    const Memory before = ReadMemory();
    sampler.peak = before;
    HANDLE thread = CreateThread(nullptr, 0, Sampler::Run, &sampler, 0, nullptr);
    work();
    InterlockedExchange(&sampler.stop, 1);
    if (thread) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    sampler.Take();
    Growth g;
    g.resident = sampler.peak.resident - before.resident;
    g.committed = sampler.peak.committed - before.committed;
    return g;
}

double Mib(size_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// The picture's bytes, then the file made length bytes long without writing
// the rest: a sparse file reads as zeros.
bool WriteExtended(const std::string &path, const Bytes &bytes, uint64_t length) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(length > bytes.size() ? length : bytes.size());
    ok = ok && SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    return CloseHandle(file) && ok;
}

std::string TempPath(const char *name) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    return std::string(temp) + "wendmere-picture-file-" + std::to_string(GetCurrentProcessId()) +
           "-" + name;
}

// A flat grey picture of that size through the kit's own encoders, or the
// test's writers where the kit has none (GIF).
Bytes PictureOfFormat(int format, int width, int height) {
    if (format == K_IMAGE_JPG) {
        JpegCoding coding;
        return JpegFromRows(width, height, 3, JCS_RGB, coding, [width](int, uint8_t *samples) {
            for (int i = 0; i < width * 3; ++i)
                samples[i] = static_cast<uint8_t>(90 + i % 3 * 40);
        });
    }
    if (format == K_IMAGE_GIF) {
        const std::vector<KImageColor> palette = {Rgba(90, 130, 170), Rgba(0, 0, 0)};
        GifOptions options;
        return GifFile(std::vector<uint8_t>(static_cast<size_t>(width) * height, 0), width, height,
                       palette, options);
    }
    Picture p(width, height);
    for (KImageColor &c : p.pixels)
        c = Rgba(90, 130, 170);
    if (format == K_IMAGE_BMP)
        return BmpFile(p, BmpOptions());
    if (format == K_IMAGE_TGA)
        return TgaFile(p, TgaOptions());
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colorType = 2; // RGB
    for (int y = 0; y < height; ++y) {
        Bytes row;
        for (int x = 0; x < width; ++x)
            row.insert(row.end(), {90, 130, 170});
        layout.rows.push_back(row);
    }
    return PngFile(layout);
}

const char *Extension(int format) {
    switch (format) {
    case K_IMAGE_BMP:
        return ".bmp";
    case K_IMAGE_GIF:
        return ".gif";
    case K_IMAGE_JPG:
        return ".jpg";
    case K_IMAGE_PNG:
        return ".png";
    default:
        return ".tga";
    }
}

struct Renderer {
    const char *name;
    KImage *(*decode)(const char *file);
    bool readsGif;
};

// The Direct3D picture's file decoder is for its own loads only.
struct D3DDecoder : KGraphicD3D {
    using KGraphicD3D::DecodePictureFile;
};

const Renderer kRenderers[] = {
    {"gl", KGraphicGL::DecodePictureFile, true},
    {"d3d", D3DDecoder::DecodePictureFile, false},
};

struct PaddedCase {
    const char *name;
    int format;
    int width, height;
    uint64_t length; // of the file, the picture's bytes first
    bool mustLoad;   // false: refused at once is right too
};

class KPictureFilePaddedTest : public ::testing::TestWithParam<PaddedCase> {};

// An ordinary picture with zeros after it up to the file's length: the
// padding is never held in memory (nor, at 1 GiB, read: the file is refused
// at once or decoded from its picture's bytes).
TEST_P(KPictureFilePaddedTest, CostsNoMoreThanItsPicture) {
    const PaddedCase &c = GetParam();
    const std::string path = TempPath((std::string(c.name) + Extension(c.format)).c_str());
    ASSERT_TRUE(WriteExtended(path, PictureOfFormat(c.format, c.width, c.height), c.length));
    for (const Renderer &r : kRenderers) {
        if (c.format == K_IMAGE_GIF && !r.readsGif)
            continue;
        std::unique_ptr<KImage> image;
        const auto start = std::chrono::steady_clock::now();
        const Growth g = MeasureGrowth([&] { image.reset(r.decode(path.c_str())); });
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        printf("%s %s: %.1f MiB resident, %.1f MiB committed, %.2f s, %d x %d\n", c.name, r.name,
               Mib(g.resident), Mib(g.committed), seconds, image ? image->GetWidth() : -1,
               image ? image->GetHeight() : -1);
        // The picture's pixels and the decoder's buffers are a few MiB.
        EXPECT_LT(g.resident, 24u << 20) << r.name;
        EXPECT_LT(g.committed, 24u << 20) << r.name;
        const bool loaded = image && image->GetWidth() == c.width && image->GetHeight() == c.height;
        const bool refused = !image || image->GetWidth() == 0;
        EXPECT_TRUE(loaded || (!c.mustLoad && refused)) << r.name;
    }
    DeleteFileA(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Files, KPictureFilePaddedTest,
                         ::testing::Values(
                             // The hostile tester's file: a 760 x 500 photo padded to 1 GiB.
                             PaddedCase{"jpeg_1_gib", K_IMAGE_JPG, 760, 500, 1ull << 30, false},
                             // Padded far past its picture but within any bound: it still shows.
                             PaddedCase{"jpeg_96_mib", K_IMAGE_JPG, 760, 500, 96u << 20, true},
                             PaddedCase{"png_96_mib", K_IMAGE_PNG, 760, 500, 96u << 20, true},
                             PaddedCase{"bmp_96_mib", K_IMAGE_BMP, 760, 500, 96u << 20, true},
                             PaddedCase{"tga_96_mib", K_IMAGE_TGA, 760, 500, 96u << 20, true},
                             PaddedCase{"gif_96_mib", K_IMAGE_GIF, 760, 500, 96u << 20, true}),
                         [](const ::testing::TestParamInfo<PaddedCase> &info) {
                             return std::string(info.param.name);
                         });

struct OversizeCase {
    const char *name;
    int format;
    std::function<Bytes()> header; // the file's first bytes
    uint64_t length;               // what a real file of that picture takes, at least
};

class KPictureFileOversizeTest : public ::testing::TestWithParam<OversizeCase> {};

// A header that declares a picture past the kit's limits (a side past 16384
// pixels) is refused from the header: the file's length is never held.
TEST_P(KPictureFileOversizeTest, IsRefusedFromItsHeader) {
    const OversizeCase &c = GetParam();
    const std::string path = TempPath((std::string(c.name) + Extension(c.format)).c_str());
    ASSERT_TRUE(WriteExtended(path, c.header(), c.length));
    for (const Renderer &r : kRenderers) {
        if (c.format == K_IMAGE_GIF && !r.readsGif)
            continue;
        std::unique_ptr<KImage> image;
        const Growth g = MeasureGrowth([&] { image.reset(r.decode(path.c_str())); });
        printf("%s %s: %.1f MiB resident, %.1f MiB committed\n", c.name, r.name, Mib(g.resident),
               Mib(g.committed));
        EXPECT_TRUE(!image || image->GetWidth() == 0) << r.name;
        EXPECT_LT(g.resident, 24u << 20) << r.name;
        EXPECT_LT(g.committed, 24u << 20) << r.name;
    }
    DeleteFileA(path.c_str());
}

// A BMP or TGA header alone; the pixels are the sparse rest of the file.
Bytes BmpHeader(int width, int height) {
    Picture one(1, 1);
    Bytes b = BmpFile(one, BmpOptions());
    Put32(b, 18, static_cast<uint32_t>(width));
    Put32(b, 22, static_cast<uint32_t>(height));
    b.resize(b[10] | b[11] << 8); // up to the pixels
    return b;
}

Bytes TgaHeader(int width, int height) {
    Picture one(1, 1);
    Bytes b = TgaFile(one, TgaOptions());
    Put16(b, 12, static_cast<uint32_t>(width));
    Put16(b, 14, static_cast<uint32_t>(height));
    b.resize(18);
    return b;
}

Bytes GifOnScreen(int screenWidth, int screenHeight) {
    GifOptions o;
    o.screenWidth = screenWidth;
    o.screenHeight = screenHeight;
    return GifFile({0}, 1, 1, {Rgba(90, 130, 170), Rgba(0, 0, 0)}, o);
}

INSTANTIATE_TEST_SUITE_P(
    Files, KPictureFileOversizeTest,
    ::testing::Values(
        // A real panorama, 20000 x 3000: a flat one is small, so it is padded
        // after its end to what a photo of that size takes.
        OversizeCase{"jpeg_panorama", K_IMAGE_JPG,
                     [] { return PictureOfFormat(K_IMAGE_JPG, 20000, 3000); }, 200u << 20},
        OversizeCase{"png_panorama", K_IMAGE_PNG,
                     [] { return PictureOfFormat(K_IMAGE_PNG, 20000, 16); }, 200u << 20},
        // 17000 x 1000 at 24 bits: 51 MB of pixels.
        OversizeCase{"bmp_panorama", K_IMAGE_BMP, [] { return BmpHeader(17000, 1000); }, 51u << 20},
        OversizeCase{"tga_panorama", K_IMAGE_TGA, [] { return TgaHeader(17000, 1000); }, 51u << 20},
        OversizeCase{"gif_panorama", K_IMAGE_GIF, [] { return GifOnScreen(17000, 1000); },
                     51u << 20}),
    [](const ::testing::TestParamInfo<OversizeCase> &info) {
        return std::string(info.param.name);
    });

} // namespace
