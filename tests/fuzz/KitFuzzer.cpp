// Fuzz target of the imaging kit for one format (FUZZ_FORMAT_BMP, _GIF,
// _JPEG, _PNG or _TGA at build time): decodes the input as that format, then
// reads back everything the kit answers about what decoded, so a size that
// disagrees with the pixel memory shows as an out-of-bounds read; small
// results also go through CreateFromArray and every encoder. The input is
// also decoded as a file is, from a reader handing it out in pieces of a
// size the input picks, which must give the same picture.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>

#include "KImage.h"
#include "PeakHeap.h"

namespace {

#if defined(FUZZ_FORMAT_BMP)
const int kFormat = K_IMAGE_BMP;
#elif defined(FUZZ_FORMAT_GIF)
const int kFormat = K_IMAGE_GIF;
#elif defined(FUZZ_FORMAT_JPEG)
const int kFormat = K_IMAGE_JPG;
#elif defined(FUZZ_FORMAT_PNG)
const int kFormat = K_IMAGE_PNG;
#elif defined(FUZZ_FORMAT_TGA)
const int kFormat = K_IMAGE_TGA;
#else
#error "define the format this target decodes"
#endif

// Encoding is slow next to decoding: only pictures up to this many pixels
// are saved again.
const long kSaveLimit = 4096;
// Pictures up to this size have every pixel byte read back.
const size_t kFullReadBytes = 4u << 20;

void Fail(const char *what, int a, int b) {
    fprintf(stderr, "kit fuzz: %s (%d, %d)\n", what, a, b);
    abort();
}

// Where the saved copies go: an anonymous memory file, reached by its
// descriptor's path, so nothing is left behind however a run ends.
const std::string &SavePath() {
    static std::string path;
    if (path.empty()) {
        int fd = memfd_create("kit-fuzz-copy", 0);
        if (fd < 0)
            Fail("no memory file", 0, 0);
        path = "/proc/self/fd/" + std::to_string(fd);
    }
    return path;
}

// Volatile so the reads are not optimised away.
volatile unsigned g_sink;

void CheckQueries(const KImage &image) {
    int w = image.GetWidth(), h = image.GetHeight();
    if (w < 0 || h < 0 || w > KImage::kMaxSide || h > KImage::kMaxSide)
        Fail("size outside the caps", w, h);
    if ((w == 0) != (h == 0))
        Fail("one side empty", w, h);
    const uint8_t *bits = image.GetBits();
    if (w == 0) {
        if (bits || image.GetBpp() != 0 || image.HasAlpha() || image.GetRow(0))
            Fail("empty image answers pixels", w, h);
        return;
    }
    if (!bits)
        Fail("sized image without pixels", w, h);
    static const int kBpp[] = {1, 4, 8, 16, 24, 32};
    bool bppKnown = false;
    for (int b : kBpp)
        bppKnown = bppKnown || image.GetBpp() == b;
    if (!bppKnown)
        Fail("unknown depth", image.GetBpp(), 0);
    // The first and last byte of every row below show an allocation smaller
    // than w * h pixels; every byte is read too where that is cheap.
    unsigned sum = 0;
    size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4u;
    bool opaque = true;
    for (size_t i = 0; i < bytes && bytes <= kFullReadBytes; ++i) {
        sum += bits[i];
        if ((i & 3) == 3)
            opaque = opaque && bits[i] == 255;
    }
    if (!image.HasAlpha() && !opaque)
        Fail("image without alpha holds a clear pixel", w, h);
    for (int y = 0; y < h; ++y) {
        const uint8_t *row = image.GetRow(y);
        if (row != bits + static_cast<size_t>(y) * w * 4u)
            Fail("row outside the pixel memory", y, h);
        sum += row[0] + row[static_cast<size_t>(w) * 4u - 1];
    }
    if (image.GetRow(-1) || image.GetRow(h))
        Fail("row outside the image answered", -1, h);
    const int xs[] = {-1, 0, w / 2, w - 1, w};
    const int ys[] = {-1, 0, h / 2, h - 1, h};
    for (int x : xs) {
        for (int y : ys) {
            KImageColor c = image.GetPixelColor(x, y);
            KImageColor o = image.GetPixelColor(x, y, false);
            bool inside = x >= 0 && y >= 0 && x < w && y < h;
            if (inside && o.alpha != 255)
                Fail("opaque read not opaque", x, y);
            if (!inside && (c.alpha || c.red || o.alpha))
                Fail("pixel outside the image not zero", x, y);
            sum += c.blue + c.green + c.red + c.alpha;
        }
    }
    g_sink = sum;
}

// One encoder per input, picked by its size, and the copy decoded again.
void RoundTrip(const KImage &image, size_t inputSize) {
    int w = image.GetWidth(), h = image.GetHeight();
    if (w == 0 || static_cast<long>(w) * h > kSaveLimit)
        return;
    KImage copy;
    if (!copy.CreateFromArray(image.GetBits(), w, h, 32, w * 4, true))
        Fail("CreateFromArray refused a decoded picture", w, h);
    CheckQueries(copy);
    const int formats[] = {K_IMAGE_BMP, K_IMAGE_JPG, K_IMAGE_PNG, K_IMAGE_TGA};
    int format = formats[inputSize % 4];
    const std::string &path = SavePath();
    if (!copy.Save(path.c_str(), format))
        Fail("Save failed", format, w);
    FILE *file = fopen(path.c_str(), "rb");
    if (!file)
        Fail("saved copy missing", w, h);
    std::string data;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0)
        data.append(chunk, n);
    fclose(file);
    KImage again(data.data(), data.size(), format);
    if (again.GetWidth() != w || again.GetHeight() != h)
        Fail("saved copy decodes to another size", again.GetWidth(), again.GetHeight());
}

// The input as a file: pieces of at most `piece` bytes at a time, so the
// readers' buffer refills land anywhere in the data.
class PieceReader : public KImage::Reader {
public:
    PieceReader(const uint8_t *data, size_t size, size_t piece)
        : data_(data), left_(size), piece_(piece) {}
    size_t Read(void *buffer, size_t count) override {
        size_t n = count < piece_ ? count : piece_;
        n = n < left_ ? n : left_;
        if (n)
            memcpy(buffer, data_, n);
        data_ += n;
        left_ -= n;
        return n;
    }

private:
    const uint8_t *data_;
    size_t left_;
    size_t piece_;
};

// What a decode gave, kept so the file decode can be checked against it
// after the first picture is gone (holding both would double the peak).
struct Decoded {
    int width;
    int height;
    uint64_t hash; // FNV-1a over the pixels
};

Decoded Summary(const KImage &image) {
    Decoded d{image.GetWidth(), image.GetHeight(), 14695981039346656037ull};
    const uint8_t *bits = image.GetBits();
    const size_t bytes = static_cast<size_t>(d.width) * static_cast<size_t>(d.height) * 4u;
    for (size_t i = 0; bits && i < bytes; ++i)
        d.hash = (d.hash ^ bits[i]) * 1099511628211ull;
    return d;
}

// Only pictures small enough that a second decode stays cheap are read again
// as a file. JPEG pixels are not compared: on damaged data libjpeg-turbo's
// fast and slow Huffman paths (taken by how much of the file is buffered)
// decode differently, which is the library's choice, not the kit's.
void SameAsFromMemory(const Decoded &memory, const uint8_t *data, size_t size) {
    if (static_cast<size_t>(memory.width) * static_cast<size_t>(memory.height) * 4u >
        kFullReadBytes)
        return;
    static const size_t kPieces[] = {1, 7, 512, 1u << 20};
    PieceReader reader(data, size, kPieces[size % 4]);
    KImage read(reader, size, kFormat);
    CheckQueries(read);
    const Decoded file = Summary(read);
    if (file.width != memory.width || file.height != memory.height)
        Fail("read from a file to another size", file.width, file.height);
    if (kFormat != K_IMAGE_JPG && file.hash != memory.hash)
        Fail("read from a file to other pixels", file.width, file.height);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The kit's caps bound the pixels; this shows what a decoder holds beside
    // them.
    long long limit = PeakHeap::Limit();
    PeakHeap::Reset();
    Decoded memory;
    {
        KImage image(data, size, kFormat);
        CheckQueries(image);
        memory = Summary(image);
        RoundTrip(image, size);
    }
    SameAsFromMemory(memory, data, size);
    if (limit > 0 && PeakHeap::Peak() > limit)
        Fail("one input held more heap than FUZZ_PEAK_MB (MB)",
             static_cast<int>(PeakHeap::Peak() >> 20), static_cast<int>(limit >> 20));
    return 0;
}
