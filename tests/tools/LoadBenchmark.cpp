// Measures what a slideshow picture load costs beyond decoding it, and what
// the first glyph atlas costs beyond FreeType's own rendering. Not a test: it
// prints figures and judges nothing.
//
//   LoadBenchmark [--runs N] [--renderer gl|d3d|both] [--font PATH]
//
// It paints an 800 x 600 and a 1920 x 1080 photograph-like JPEG into a
// temporary folder, then for each renderer opens an 800 x 600 window and
// times, interleaved after a warm-up, runs of
// - a bare libjpeg-turbo read and decode of the file to 32-bit pixels;
// - KRenderFactory::LoadGraphic of the same file with its upload finished
//   (glFinish under OpenGL; under Direct3D, whose managed texture reaches
//   the device only when it is drawn, a draw and a lock of the back buffer);
// - the renderer's own work for a texture of that side (RendererAlone);
// - a fresh text object's glyph atlas at 24 pixels, against FreeType opening
//   the face and rendering the same 224 glyphs.
// It prints each median and the ratio; what the renderer alone takes for a
// texture of that side (see RendererAlone), and the load without it, which
// is the engine's own share; and the peak of the heap that one load holds at
// once (the program's own C++ allocations; the driver's copies of the
// texture are not counted).
#include <windows.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "KFontRenderer.h"
#include "KGlyphAtlas.h"
#include "KGraphic.h"
#include "KGraphicD3D.h"
#include "KGraphicGL.h"
#include "KImage.h"
#include "KRenderFactory.h"
#include "KRenderWindow.h"

// ------------------------------------------------------------ heap account
// Every C++ allocation of the program passes here, so the peak a load holds
// at once can be read back.
namespace {

size_t g_heapLive = 0;
size_t g_heapPeak = 0;
const size_t kHeader = 16; // keeps the block's alignment

void *CountedAlloc(size_t size) {
    if (size > static_cast<size_t>(-1) - kHeader)
        return nullptr;
    uint8_t *block = static_cast<uint8_t *>(malloc(size + kHeader));
    if (!block)
        return nullptr;
    memcpy(block, &size, sizeof size);
    g_heapLive += size;
    g_heapPeak = std::max(g_heapPeak, g_heapLive);
    return block + kHeader;
}

void CountedFree(void *p) {
    if (!p)
        return;
    uint8_t *block = static_cast<uint8_t *>(p) - kHeader;
    size_t size;
    memcpy(&size, block, sizeof size);
    g_heapLive -= size;
    free(block);
}

void *CountedAllocOrThrow(size_t size) {
    void *p = CountedAlloc(size);
    if (!p)
        throw std::bad_alloc();
    return p;
}

// The peak from now on starts at what is live now.
void ResetHeapPeak() {
    g_heapPeak = g_heapLive;
}

} // namespace

void *operator new(size_t size) {
    return CountedAllocOrThrow(size);
}
void *operator new[](size_t size) {
    return CountedAllocOrThrow(size);
}
void *operator new(size_t size, const std::nothrow_t &) noexcept {
    return CountedAlloc(size);
}
void *operator new[](size_t size, const std::nothrow_t &) noexcept {
    return CountedAlloc(size);
}
void operator delete(void *p) noexcept {
    CountedFree(p);
}
void operator delete[](void *p) noexcept {
    CountedFree(p);
}
void operator delete(void *p, size_t) noexcept {
    CountedFree(p);
}
void operator delete[](void *p, size_t) noexcept {
    CountedFree(p);
}
void operator delete(void *p, const std::nothrow_t &) noexcept {
    CountedFree(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept {
    CountedFree(p);
}

namespace {

// ------------------------------------------------------------------ timing
double NowMs() {
    static LARGE_INTEGER frequency = {};
    if (frequency.QuadPart == 0)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// ---------------------------------------------------------------- pictures
uint32_t g_seed = 12345;
uint32_t Random() {
    g_seed ^= g_seed << 13;
    g_seed ^= g_seed >> 17;
    g_seed ^= g_seed << 5;
    return g_seed;
}

uint8_t Clamp(double v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// A landscape of sky, sun, layered hills and water, with grain and leaves of
// fine detail, so the file compresses like a photograph rather than a
// gradient. Written at the kit's JPEG quality.
bool PaintJpeg(const std::string &path, int width, int height) {
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * height * 3);
    const double sunX = width * 0.7, sunY = height * 0.25, sunR = height * 0.08;
    for (int y = 0; y < height; ++y) {
        const double v = static_cast<double>(y) / height;
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width;
            double r = 40 + 150 * v, g = 90 + 110 * v, b = 200 - 40 * v;
            const double dx = x - sunX, dy = y - sunY;
            const double d = dx * dx + dy * dy;
            if (d < sunR * sunR * 9) {
                const double glow = 1 - d / (sunR * sunR * 9);
                r += 120 * glow;
                g += 90 * glow;
                b += 30 * glow;
            }
            for (int layer = 0; layer < 3; ++layer) {
                const double ridge = 0.45 + 0.12 * layer - 0.08 * sin(u * (6 + 5 * layer) + layer) -
                                     0.03 * sin(u * (31 + 11 * layer) + 2 * layer);
                if (v > ridge) {
                    const double shade = 1 - (v - ridge) * 1.5;
                    r = (30 + 20 * layer) * shade;
                    g = (70 + 30 * layer) * shade;
                    b = (40 + 10 * layer) * shade;
                    // Leaves: fine, irregular texture.
                    const double leaf = sin(x * 0.9 + sin(y * 0.7) * 3) * cos(y * 1.3 + x * 0.2);
                    r += 18 * leaf;
                    g += 25 * leaf;
                }
            }
            if (v > 0.82) { // water mirrors the sky, broken by ripples
                const double ripple = sin(y * 0.8 + sin(x * 0.05) * 4);
                r = 50 + 30 * ripple;
                g = 90 + 30 * ripple;
                b = 140 + 40 * ripple;
            }
            const double grain = static_cast<double>(Random() % 17) - 8;
            uint8_t *p = &bgr[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = Clamp(b + grain);
            p[1] = Clamp(g + grain);
            p[2] = Clamp(r + grain);
        }
    }
    KImage image;
    return image.CreateFromArray(bgr.data(), width, height, 24, width * 3, false) &&
           image.Save(path.c_str(), K_IMAGE_JPG);
}

// ------------------------------------------------------------- bare decode
struct BareError {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void BareErrorExit(j_common_ptr info) {
    longjmp(reinterpret_cast<BareError *>(info->err)->jump, 1);
}

// Reads the file whole and decodes it to 32-bit BGRA pixels, as a program
// with nothing but libjpeg-turbo would. False when it cannot.
bool BareDecode(const std::string &path) {
    FILE *file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    fseek(file, 0, SEEK_END);
    const long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    if (size <= 0) {
        fclose(file);
        return false;
    }
    unsigned char *data = static_cast<unsigned char *>(malloc(static_cast<size_t>(size)));
    const bool read =
        data && fread(data, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
    fclose(file);
    if (!read) {
        free(data);
        return false;
    }
    jpeg_decompress_struct info;
    BareError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = BareErrorExit;
    unsigned char *volatile pixels = nullptr;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        free(data);
        free(pixels);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    const size_t stride = static_cast<size_t>(info.output_width) * 4;
    pixels = static_cast<unsigned char *>(malloc(stride * info.output_height));
    while (pixels && info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    free(data);
    const bool ok = pixels != nullptr;
    free(pixels);
    return ok;
}

// ------------------------------------------------------------- engine load
// The upload is finished once the renderer has used the texture: OpenGL's
// glFinish waits for it; Direct3D hands a managed texture to the device when
// it is first drawn, and a lock of the back buffer waits for that draw.
void FinishUpload(int kind, KGraphic *picture) {
    if (kind == K_RENDERER_GL) {
        picture->FinishRendering();
        return;
    }
    picture->BlitAlphaRotoZoom(0, 0, 4, 4, 0, 0, 0, 1, 1, false, false, 0, 0);
    IDirectDrawSurface7 *back = KGraphicD3D::backBuffer;
    DDSURFACEDESC2 desc;
    memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    if (back && SUCCEEDED(back->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr)))
        back->Unlock(nullptr);
}

bool EngineLoad(int kind, const std::string &path) {
    KGraphic *picture = KRenderFactory::LoadGraphic(path.c_str());
    if (!picture)
        return false;
    const bool loaded = picture->GetWidth() > 0;
    FinishUpload(kind, picture);
    delete picture;
    return loaded;
}

// ------------------------------------------------------------ glyph atlas
const int kAtlasPixels = 24;

bool BareGlyphs(const char *font) {
    static FT_Library library = nullptr;
    if (!library && FT_Init_FreeType(&library))
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(library, font, 0, &face))
        return false;
    FT_Set_Pixel_Sizes(face, 0, kAtlasPixels);
    // Loaded as the atlas loads them: from the outlines, unhinted.
    for (int code = 32; code < 256; ++code)
        FT_Load_Char(face, static_cast<FT_ULong>(code),
                     FT_LOAD_RENDER | KGlyphAtlas::LoadFlags(face));
    FT_Done_Face(face);
    return true;
}

bool EngineAtlas(const char *font) {
    KFontRenderer text(font);
    text.SetPixelSize(kAtlasPixels);
    KGraphic *atlas = text.GetAtlas();
    if (!atlas)
        return false;
    atlas->FinishRendering();
    return true;
}

// ------------------------------------------------------- renderer alone
// What the renderer itself does for a picture's texture of that side, with
// texels already in its layout: the texture's storage and the copy of every
// texel (OpenGL); the surface, its lock, and the upload that the draw
// triggers, with the back-buffer lock that waits for it (Direct3D). The
// engine's load can be no faster than this.
const size_t kStripBytes = 256 * 1024; // as the OpenGL upload sends them

bool RendererAlone(int kind, int side) {
    if (kind == K_RENDERER_GL) {
        const size_t rowBytes = static_cast<size_t>(side) * 4;
        const int rows = static_cast<int>(std::max<size_t>(1, kStripBytes / rowBytes));
        std::vector<uint8_t> strip(rowBytes * rows);
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        for (int y = 0; y < side; y += rows) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, side, std::min(rows, side - y), GL_RGBA,
                            GL_UNSIGNED_BYTE, strip.data());
        }
        glFinish();
        glDeleteTextures(1, &name);
        g_boundTexture = -1; // the pictures' bound-texture cache
        return glGetError() == GL_NO_ERROR;
    }
    DDSURFACEDESC2 desc;
    memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = desc.dwHeight = static_cast<DWORD>(side);
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    DDPIXELFORMAT &pf = desc.ddpfPixelFormat;
    pf.dwSize = sizeof pf;
    pf.dwFlags = DDPF_RGB | DDPF_ALPHAPIXELS;
    pf.dwRGBBitCount = 32;
    pf.dwRGBAlphaBitMask = 0xFF000000;
    pf.dwRBitMask = 0x00FF0000;
    pf.dwGBitMask = 0x0000FF00;
    pf.dwBBitMask = 0x000000FF;
    IDirectDrawSurface7 *surface = nullptr;
    if (!KGraphicD3D::directDraw ||
        FAILED(KGraphicD3D::directDraw->CreateSurface(&desc, &surface, nullptr)))
        return false;
    DDSURFACEDESC2 locked;
    memset(&locked, 0, sizeof locked);
    locked.dwSize = sizeof locked;
    const bool ok = SUCCEEDED(surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr));
    if (ok) {
        surface->Unlock(nullptr);
        KGraphicD3D::device->PreLoad(surface);
        struct Vertex {
            float x, y, z, rhw;
            DWORD colour;
            float u, v;
        } quad[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                     {4, 0, 0, 1, 0xFFFFFFFF, 1, 0},
                     {0, 4, 0, 1, 0xFFFFFFFF, 0, 1},
                     {4, 4, 0, 1, 0xFFFFFFFF, 1, 1}};
        KGraphicD3D::device->SetTexture(0, surface);
        KGraphicD3D::device->DrawPrimitive(
            D3DPT_TRIANGLESTRIP, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, quad, 4, 0);
        IDirectDrawSurface7 *back = KGraphicD3D::backBuffer;
        DDSURFACEDESC2 frame;
        memset(&frame, 0, sizeof frame);
        frame.dwSize = sizeof frame;
        if (back && SUCCEEDED(back->Lock(nullptr, &frame, DDLOCK_WAIT | DDLOCK_READONLY, nullptr)))
            back->Unlock(nullptr);
        KGraphicD3D::device->SetTexture(0, nullptr);
        KGraphicD3D::currentTexture = nullptr; // the pictures' bound-texture cache
    }
    surface->Release();
    return ok;
}

// --------------------------------------------------------------- the runs
struct Timings {
    std::vector<std::vector<double>> times; // per side, per run
    bool failed = false;
    double MedianOf(size_t side) const { return Median(times[side]); }
};

// Runs every side once per round, each round starting with the next side,
// so a busy moment of the machine falls on all of them alike.
Timings Interleave(int runs, const std::vector<std::function<bool()>> &sides) {
    Timings timings;
    timings.times.resize(sides.size());
    const int warmUp = 3;
    for (int i = 0; i < warmUp; ++i) {
        for (const auto &side : sides)
            timings.failed = !side() || timings.failed;
    }
    for (int i = 0; i < runs && !timings.failed; ++i) {
        for (size_t k = 0; k < sides.size(); ++k) {
            const size_t side = (static_cast<size_t>(i) + k) % sides.size();
            const double start = NowMs();
            const bool ok = sides[side]();
            timings.times[side].push_back(NowMs() - start);
            timings.failed = !ok || timings.failed;
        }
    }
    return timings;
}

void PrintRatio(const char *renderer, const char *what, double bare, double engine) {
    printf("%-4s %-26s bare %8.2f ms   engine %8.2f ms   engine/bare %5.2f\n", renderer, what, bare,
           engine, bare > 0 ? engine / bare : 0.0);
    fflush(stdout);
}

// Heap held at once by one call, past what was live before it.
template <typename Call> size_t HeapPeakOf(Call call) {
    const size_t before = g_heapLive;
    ResetHeapPeak();
    call();
    return g_heapPeak - before;
}

struct Picture {
    const char *label;
    int width;
    int height;
    std::string path;
};

int TextureSide(int width, int height) {
    int side = 4;
    while (side < width || side < height)
        side *= 2;
    return side;
}

bool Bench(int kind, int runs, std::vector<Picture> &pictures, const char *font) {
    const char *name = kind == K_RENDERER_GL ? "gl" : "d3d";
    KRenderWindow *window = KRenderFactory::CreateRenderWindow(kind, false);
    if (!window || !window->Create(800, 600, -1, true, "Load benchmark")) {
        printf("%-4s no window\n", name);
        delete window;
        return false;
    }
    KGraphicD3D::SetTexelOffsets(0, 0, 0, 0);
    bool ok = true;
    for (Picture &picture : pictures) {
        const int side = TextureSide(picture.width, picture.height);
        const Timings t = Interleave(runs, {[&] { return BareDecode(picture.path); },
                                            [&] { return EngineLoad(kind, picture.path); },
                                            [&] { return RendererAlone(kind, side); }});
        if (t.failed) {
            printf("%-4s %-26s FAILED\n", name, picture.label);
            ok = false;
            continue;
        }
        const double bare = t.MedianOf(0), engine = t.MedianOf(1), own = t.MedianOf(2);
        PrintRatio(name, picture.label, bare, engine);
        printf("%-4s %-26s renderer alone %6.2f ms   engine without it %6.2f ms = %.2f x bare\n",
               name, "", own, engine - own, bare > 0 ? (engine - own) / bare : 0.0);
        const size_t heap = HeapPeakOf([&] { EngineLoad(kind, picture.path); });
        printf("%-4s %-26s heap peak of one load %.2f MiB\n", name, "",
               static_cast<double>(heap) / (1024.0 * 1024.0));
        fflush(stdout);
    }
    // The first atlas of the process pays for FreeType's start as well.
    double start = NowMs();
    const bool firstBare = BareGlyphs(font);
    const double bareFirst = NowMs() - start;
    start = NowMs();
    const bool firstAtlas = EngineAtlas(font);
    const double atlasFirst = NowMs() - start;
    if (firstBare && firstAtlas)
        PrintRatio(name, "first glyph atlas (once)", bareFirst, atlasFirst);
    const Timings atlas =
        Interleave(runs, {[&] { return BareGlyphs(font); }, [&] { return EngineAtlas(font); }});
    if (atlas.failed) {
        printf("%-4s %-26s FAILED\n", name, "glyph atlas, 224 glyphs");
        ok = false;
    } else {
        PrintRatio(name, "glyph atlas, 224 glyphs", atlas.MedianOf(0), atlas.MedianOf(1));
    }
    delete window;
    return ok;
}

std::string TempFolder() {
    char base[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, base);
    char folder[MAX_PATH + 64];
    snprintf(folder, sizeof folder, "%swendmere-load-benchmark-%lu", base,
             static_cast<unsigned long>(GetCurrentProcessId()));
    CreateDirectoryA(folder, nullptr);
    return folder;
}

} // namespace

int main(int argc, char **argv) {
    int runs = 30;
    std::string renderers = "both";
    std::string font = "Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSans.ttf";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, atoi(argv[++i]));
        } else if (arg == "--renderer" && i + 1 < argc) {
            renderers = argv[++i];
        } else if (arg == "--font" && i + 1 < argc) {
            font = argv[++i];
        } else {
            fprintf(stderr, "usage: LoadBenchmark [--runs N] [--renderer gl|d3d|both] "
                            "[--font PATH]\n");
            return 2;
        }
    }

    const std::string folder = TempFolder();
    std::vector<Picture> pictures = {{"jpeg 800 x 600", 800, 600, folder + "\\800x600.jpg"},
                                     {"jpeg 1920 x 1080", 1920, 1080, folder + "\\1920x1080.jpg"}};
    bool ok = true;
    for (const Picture &picture : pictures) {
        if (!PaintJpeg(picture.path, picture.width, picture.height)) {
            fprintf(stderr, "cannot write %s\n", picture.path.c_str());
            ok = false;
        }
    }
    if (ok) {
        printf("%d runs after warm-up, medians, bare decode and engine load interleaved\n", runs);
        if (renderers == "both" || renderers == "gl")
            ok = Bench(K_RENDERER_GL, runs, pictures, font.c_str()) && ok;
        if (renderers == "both" || renderers == "d3d")
            ok = Bench(K_RENDERER_D3D, runs, pictures, font.c_str()) && ok;
    }
    for (const Picture &picture : pictures)
        DeleteFileA(picture.path.c_str());
    RemoveDirectoryA(folder.c_str());
    return ok ? 0 : 1;
}
