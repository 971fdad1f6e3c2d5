// Measures what one or two slideshow pictures cost in memory under each
// renderer, and whether they show. Not a test: it prints figures.
//
//   PictureMemory [--renderer gl|d3d|both] [WIDTHxHEIGHT ...]
//
// It paints a JPEG of each size (default 4097x64 and 8192x6144) into a
// temporary folder, then, for each renderer and size, runs itself once with
// one picture and once with two (the slideshow holds two during a
// cross-fade), so each run's peaks are its own. A run opens an 800 x 600
// window, draws a first frame and reads the process's counters (the base),
// loads the pictures as the saver does, draws each centred and reads the
// screen's centre back: a picture shows when that pixel is not black. A
// thread samples the counters about every millisecond while it runs (the
// process's own peak virtual size cannot be started afresh, and Wine reaches
// it while the process starts; the buffers that count are held for far
// longer). It prints the texture's side and, as growth past the base in MiB
// and in textures of that side:
// - committed: the peak of committed pages in the program's address space
//   (VirtualQuery), what its own and the runtime's Windows-side copies take;
// - virtual: the peak of the process's virtual size; under Wine that of the
//   Unix process, which also holds the OpenGL driver's copies;
// - private: the peak of private bytes (under Wine, private pages touched);
// - working set: the peak of resident memory;
// - held committed, held private, held virtual: the three at the end, with
//   the pictures still held.
#include <windows.h>

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KGraphic.h"
#include "KGraphicD3D.h"
#include "KImage.h"
#include "KRenderFactory.h"
#include "KRenderWindow.h"

namespace {

// The process's memory counters as NtQueryInformationProcess gives them
// (VM_COUNTERS), the only call that has the peak virtual size.
struct VmCounters {
    SIZE_T peakVirtualSize;
    SIZE_T virtualSize;
    ULONG pageFaultCount;
    SIZE_T peakWorkingSetSize;
    SIZE_T workingSetSize;
    SIZE_T quotaPeakPagedPoolUsage;
    SIZE_T quotaPagedPoolUsage;
    SIZE_T quotaPeakNonPagedPoolUsage;
    SIZE_T quotaNonPagedPoolUsage;
    SIZE_T pagefileUsage;
    SIZE_T peakPagefileUsage;
};

typedef LONG(WINAPI *QueryProcess)(HANDLE, int, void *, ULONG, ULONG *);
const int kProcessVmCounters = 3;

bool ReadCounters(VmCounters *counters) {
    memset(counters, 0, sizeof *counters);
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    const QueryProcess query = ntdll ? reinterpret_cast<QueryProcess>(reinterpret_cast<void *>(
                                           GetProcAddress(ntdll, "NtQueryInformationProcess")))
                                     : nullptr;
    return query &&
           query(GetCurrentProcess(), kProcessVmCounters, counters, sizeof *counters, nullptr) == 0;
}

// The process's own peak virtual size cannot be started afresh, and under
// Wine it is reached while the process starts. A thread reads the current
// sizes instead, about every millisecond, and keeps their highest values:
// the buffers that count are held for many milliseconds.
// Memory committed in the program's address space, up to the highest
// address it may use.
SIZE_T Committed() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const uintptr_t end = reinterpret_cast<uintptr_t>(info.lpMaximumApplicationAddress);
    SIZE_T used = 0;
    uintptr_t at = 0;
    MEMORY_BASIC_INFORMATION region;
    while (at < end && VirtualQuery(reinterpret_cast<void *>(at), &region, sizeof region)) {
        if (region.State == MEM_COMMIT)
            used += region.RegionSize;
        const uintptr_t next = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
        if (next <= at)
            break;
        at = next;
    }
    return used;
}

struct Sampler {
    volatile LONG stop = 0;
    SIZE_T peakCommitted = 0;
    SIZE_T peakSpace = 0;
    SIZE_T peakPrivate = 0;
    HANDLE thread = nullptr;

    static DWORD WINAPI Run(void *self) {
        Sampler *sampler = static_cast<Sampler *>(self);
        while (!sampler->stop) {
            sampler->Take();
            Sleep(1);
        }
        return 0;
    }
    void Take() {
        VmCounters now;
        if (!ReadCounters(&now))
            return;
        const SIZE_T committed = Committed();
        if (committed > peakCommitted)
            peakCommitted = committed;
        if (now.virtualSize > peakSpace)
            peakSpace = now.virtualSize;
        if (now.pagefileUsage > peakPrivate)
            peakPrivate = now.pagefileUsage;
    }
    void Start() { thread = CreateThread(nullptr, 0, Run, this, 0, nullptr); }
    void Stop() {
        InterlockedExchange(&stop, 1);
        if (thread) {
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
        Take();
    }
};

double Mib(double bytes) {
    return bytes / (1024.0 * 1024.0);
}

int TextureSide(int width, int height) {
    int side = 1;
    while (side < width || side < height)
        side *= 2;
    return side;
}

// Flat colour with a slow ramp, so the file stays small and any part of the
// picture is far from black.
bool PaintJpeg(const std::string &path, int width, int height) {
    const size_t stride = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> bgr(stride * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        uint8_t *row = &bgr[stride * static_cast<size_t>(y)];
        for (int x = 0; x < width; ++x) {
            row[x * 3 + 0] = 60;
            row[x * 3 + 1] = static_cast<uint8_t>(120 + (x * 64 / width));
            row[x * 3 + 2] = static_cast<uint8_t>(160 + (y * 64 / height));
        }
    }
    KImage image;
    return image.CreateFromArray(bgr.data(), width, height, 24, static_cast<int>(stride), false) &&
           image.Save(path.c_str(), K_IMAGE_JPG);
}

// The screen's centre after the frame was drawn: 0xRRGGBB, or -1 when it
// cannot be read.
long CentrePixel(int kind) {
    if (kind == K_RENDERER_GL) {
        uint8_t rgba[4] = {};
        glFinish();
        glReadBuffer(GL_BACK);
        glReadPixels(400, 300, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return static_cast<long>(rgba[0]) << 16 | rgba[1] << 8 | rgba[2];
    }
    IDirectDrawSurface7 *back = KGraphicD3D::backBuffer;
    DDSURFACEDESC2 desc;
    memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    if (!back || FAILED(back->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr)))
        return -1;
    long pixel = -1;
    const uint8_t *at = static_cast<const uint8_t *>(desc.lpSurface) + 300 * desc.lPitch;
    if (desc.ddpfPixelFormat.dwRGBBitCount == 32) {
        uint32_t value;
        memcpy(&value, at + 400 * 4, 4);
        pixel = static_cast<long>(value & 0xFFFFFF);
    } else if (desc.ddpfPixelFormat.dwRGBBitCount == 16) {
        uint16_t value;
        memcpy(&value, at + 400 * 2, 2);
        pixel = (value >> 11 & 31) << 19 | (value >> 5 & 63) << 10 | (value & 31) << 3;
    }
    back->Unlock(nullptr);
    return pixel;
}

// One run in a process of its own: prints one line, returns 0 when every
// picture showed.
int Child(int kind, const char *path, int width, int height, int count) {
    const char *renderer = kind == K_RENDERER_GL ? "gl" : "d3d";
    KRenderWindow *window = KRenderFactory::CreateRenderWindow(kind, false);
    if (!window || !window->Create(800, 600, -1, true, "Picture memory")) {
        printf("%-4s %5d x %-5d x%d  no window\n", renderer, width, height, count);
        delete window;
        return 1;
    }
    // The base includes a first frame drawn and read back, as the saver's
    // text has before its pictures: a renderer sets up much on its first draw.
    {
        KGraphic *blank = KRenderFactory::CreateGraphic();
        window->ResetView();
        if (blank)
            blank->DrawFilledRect(0, 0, 800, 600, 0, 0, 0, 1);
        CentrePixel(kind);
        delete blank;
    }
    VmCounters base, end;
    ReadCounters(&base);
    const SIZE_T baseCommitted = Committed();
    Sampler sampler;
    sampler.Start();
    std::vector<KGraphic *> pictures;
    int shown = 0;
    for (int i = 0; i < count; ++i) {
        KGraphic *picture = KRenderFactory::LoadGraphic(path);
        pictures.push_back(picture);
        const int w = picture ? static_cast<int>(picture->GetWidth()) : 0;
        const int h = picture ? static_cast<int>(picture->GetHeight()) : 0;
        window->ResetView();
        // Black first, so a picture that did not draw leaves no earlier one.
        if (picture)
            picture->DrawFilledRect(0, 0, 800, 600, 0, 0, 0, 1);
        if (w > 0 && h > 0) {
            picture->BlitAlphaRotoZoom(0, 0, static_cast<float>(w), static_cast<float>(h),
                                       static_cast<int16_t>((800 - w) / 2),
                                       static_cast<int16_t>((600 - h) / 2), 0, 1.0f, 1.0f, false,
                                       false, 0, 0);
        }
        const long centre = CentrePixel(kind);
        if (centre > 0)
            ++shown;
    }
    sampler.Stop();
    ReadCounters(&end);
    const int side = TextureSide(width, height);
    const double texture = static_cast<double>(side) * side * 4.0;
    // Each figure as its growth past the base, in MiB and in textures.
    struct Figure {
        const char *name;
        double grown;
    } figures[] = {
        {"committed", static_cast<double>(sampler.peakCommitted) - baseCommitted},
        {"virtual", static_cast<double>(sampler.peakSpace) - base.virtualSize},
        {"private", static_cast<double>(sampler.peakPrivate) - base.pagefileUsage},
        {"working set", static_cast<double>(end.peakWorkingSetSize) - base.workingSetSize},
        {"held committed", static_cast<double>(Committed()) - baseCommitted},
        {"held private", static_cast<double>(end.pagefileUsage) - base.pagefileUsage},
        {"held virtual", static_cast<double>(end.virtualSize) - base.virtualSize},
    };
    printf("%-4s %5d x %-5d x%d  shown %d/%d  texture %d (%.0f MiB)\n", renderer, width, height,
           count, shown, count, side, Mib(texture));
    for (const Figure &figure : figures) {
        printf("     %-14s %7.1f MiB = %5.2f textures\n", figure.name, Mib(figure.grown),
               figure.grown / texture);
    }
    printf("     base: committed %.1f MiB, virtual %.1f MiB, private %.1f MiB\n",
           Mib(static_cast<double>(baseCommitted)), Mib(static_cast<double>(base.virtualSize)),
           Mib(static_cast<double>(base.pagefileUsage)));
    fflush(stdout);
    for (KGraphic *picture : pictures)
        delete picture;
    delete window;
    return shown == count ? 0 : 1;
}

std::string TempFolder() {
    char base[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, base);
    char folder[MAX_PATH + 64];
    snprintf(folder, sizeof folder, "%swendmere-picture-memory-%lu", base,
             static_cast<unsigned long>(GetCurrentProcessId()));
    CreateDirectoryA(folder, nullptr);
    return folder;
}

// Runs this program again for one case and waits for it.
int RunChild(const char *renderer, const std::string &path, int width, int height, int count) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    char command[3 * MAX_PATH];
    snprintf(command, sizeof command, "\"%s\" --child %s \"%s\" %d %d %d", self, renderer,
             path.c_str(), width, height, count);
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        printf("%-4s %5d x %-5d cannot run itself\n", renderer, width, height);
        return 1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (code > 1)
        printf("%-4s %5d x %-5d x%d  ended with %lu\n", renderer, width, height, count,
               static_cast<unsigned long>(code));
    return code == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 7 && strcmp(argv[1], "--child") == 0) {
        const int kind = strcmp(argv[2], "gl") == 0 ? K_RENDERER_GL : K_RENDERER_D3D;
        return Child(kind, argv[3], atoi(argv[4]), atoi(argv[5]), atoi(argv[6]));
    }
    std::string renderers = "both";
    std::vector<std::pair<int, int>> sizes;
    for (int i = 1; i < argc; ++i) {
        int w = 0, h = 0;
        if (strcmp(argv[i], "--renderer") == 0 && i + 1 < argc) {
            renderers = argv[++i];
        } else if (sscanf(argv[i], "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
            sizes.push_back({w, h});
        } else {
            fprintf(stderr, "usage: PictureMemory [--renderer gl|d3d|both] [WIDTHxHEIGHT ...]\n");
            return 2;
        }
    }
    if (sizes.empty())
        sizes = {{4097, 64}, {8192, 6144}};
    const std::string folder = TempFolder();
    int failed = 0;
    for (const auto &size : sizes) {
        char name[64];
        snprintf(name, sizeof name, "\\%dx%d.jpg", size.first, size.second);
        const std::string path = folder + name;
        if (!PaintJpeg(path, size.first, size.second)) {
            fprintf(stderr, "cannot write %s\n", path.c_str());
            ++failed;
            continue;
        }
        for (const char *renderer : {"gl", "d3d"}) {
            if (renderers != "both" && renderers != renderer)
                continue;
            for (int count = 1; count <= 2; ++count)
                failed += RunChild(renderer, path, size.first, size.second, count);
        }
        DeleteFileA(path.c_str());
    }
    RemoveDirectoryA(folder.c_str());
    return failed == 0 ? 0 : 1;
}
