// KImage: GIF decoder with its own LZW. Decodes the first image of the file,
// interlaced or not, onto the logical screen; its transparent index (from
// the graphic control extension before it) becomes alpha 0. Leaves out
// animation, later frames, disposal and the plain-text extension.
#include <cstring>

#include "KImage.h"

namespace {

const int kMaxCodes = 4096;

// Reads the image's LZW codes, least significant bit first, across the
// data sub-blocks. Ends at the block terminator or at the end of the file.
class CodeReader {
public:
    CodeReader(const uint8_t *d, size_t size, size_t pos)
        : d_(d), size_(size), pos_(pos), left_(0), bits_(0), count_(0), ended_(false) {}

    // False when the stream has no further whole code.
    bool Next(int codeSize, int *code) {
        while (count_ < codeSize) {
            int byte = NextByte();
            if (byte < 0)
                return false;
            bits_ |= static_cast<uint32_t>(byte) << count_;
            count_ += 8;
        }
        *code = static_cast<int>(bits_ & ((1u << codeSize) - 1));
        bits_ >>= codeSize;
        count_ -= codeSize;
        return true;
    }

private:
    int NextByte() {
        if (ended_)
            return -1;
        if (left_ == 0) {
            if (pos_ >= size_ || d_[pos_] == 0) {
                ended_ = true;
                return -1;
            }
            left_ = d_[pos_++];
        }
        if (pos_ >= size_) {
            ended_ = true;
            return -1;
        }
        --left_;
        return d_[pos_++];
    }

    const uint8_t *d_;
    size_t size_;
    size_t pos_;
    size_t left_;
    uint32_t bits_;
    int count_;
    bool ended_;
};

// Skips data sub-blocks; returns the position after the terminator, or
// size when the file ends first.
size_t SkipBlocks(const uint8_t *d, size_t size, size_t pos) {
    while (pos < size) {
        size_t n = d[pos];
        if (n == 0)
            return pos + 1;
        if (size - pos <= n)
            return size;
        pos += n + 1;
    }
    return size;
}

} // namespace

bool KImage::DecodeGif(const uint8_t *d, size_t size) {
    if (size < 13 || memcmp(d, "GIF8", 4) != 0 || (d[4] != '7' && d[4] != '9') || d[5] != 'a')
        return false;
    int screenW = static_cast<int>(Le16(d + 6)), screenH = static_cast<int>(Le16(d + 8));
    unsigned flags = d[10], background = d[11];
    size_t pos = 13;
    const uint8_t *globalTable = nullptr;
    size_t globalCount = 0;
    if (flags & 0x80) {
        globalCount = static_cast<size_t>(2) << (flags & 7);
        if (size - pos < globalCount * 3)
            return false;
        globalTable = d + pos;
        pos += globalCount * 3;
    }

    // Walk to the first image, keeping the last graphic control extension.
    int transparent = -1;
    for (;;) {
        if (pos >= size)
            return false;
        uint8_t block = d[pos++];
        if (block == 0x2C)
            break;
        if (block != 0x21 || pos >= size)
            return false; // trailer or garbage: no image
        uint8_t label = d[pos++];
        if (label == 0xF9 && size - pos >= 5 && d[pos] >= 4) {
            transparent = (d[pos + 1] & 1) ? d[pos + 4] : -1;
        }
        pos = SkipBlocks(d, size, pos);
    }

    if (size - pos < 9)
        return false;
    int left = static_cast<int>(Le16(d + pos)), top = static_cast<int>(Le16(d + pos + 2));
    int frameW = static_cast<int>(Le16(d + pos + 4)), frameH = static_cast<int>(Le16(d + pos + 6));
    unsigned frameFlags = d[pos + 8];
    pos += 9;
    const uint8_t *table = globalTable;
    size_t tableCount = globalCount;
    if (frameFlags & 0x80) {
        tableCount = static_cast<size_t>(2) << (frameFlags & 7);
        if (size - pos < tableCount * 3)
            return false;
        table = d + pos;
        pos += tableCount * 3;
    }
    bool interlaced = (frameFlags & 0x40) != 0;
    if (pos >= size)
        return false;
    int minCodeSize = d[pos++];
    if (minCodeSize < 2 || minCodeSize > 8 || frameW == 0 || frameH == 0)
        return false;
    if (screenW == 0 || screenH == 0) { // some writers leave the screen empty
        screenW = frameW;
        screenH = frameH;
        left = top = 0;
    }
    if (!Allocate(screenW, screenH))
        return false;

    // Screen outside the image: transparent with a transparent index, else
    // the background colour.
    uint8_t fill[4] = {0, 0, 0, 0};
    if (transparent < 0) {
        if (globalTable && background < globalCount) {
            fill[0] = globalTable[background * 3 + 2];
            fill[1] = globalTable[background * 3 + 1];
            fill[2] = globalTable[background * 3];
        }
        fill[3] = 255;
    }
    size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    for (size_t i = 0; i < count; ++i)
        memcpy(bits_ + i * 4, fill, 4);

    // Pixel placement: x, row is the frame position of the next index, pass
    // its interlace pass. Only the frame's part on the screen lands: columns
    // below visibleW, rows below visibleH.
    static const int kPassStart[4] = {0, 4, 2, 1};
    static const int kPassStep[4] = {8, 8, 4, 2};
    const int visibleW = width_ - left, visibleH = height_ - top;
    int pass = 0, x = 0, row = 0;
    uint64_t placed = 0;
    const uint64_t frameTotal = static_cast<uint64_t>(frameW) * static_cast<uint64_t>(frameH);
    auto nextRow = [&](int &r, int &p) {
        if (!interlaced) {
            ++r;
            return;
        }
        r += kPassStep[p];
        while (r >= frameH && p < 3)
            r = kPassStart[++p];
    };
    // True once no later index can land: rows past the screen's bottom in
    // this pass and in every pass after it.
    auto nothingMoreLands = [&](int r, int p) {
        if (visibleW <= 0 || visibleH <= 0)
            return true;
        if (r < visibleH && r < frameH)
            return false;
        if (!interlaced)
            return true;
        for (int q = p + 1; q < 4; ++q) {
            if (kPassStart[q] < visibleH && kPassStart[q] < frameH)
                return false;
        }
        return true;
    };
    // Whether any of the next count indexes lands; when none does, the
    // position moves past them at once, a row at a time.
    auto skipsUnseen = [&](uint64_t count) {
        int px = x, r = row, p = pass;
        uint64_t rest = count;
        while (rest > 0) {
            if (r < visibleH && px < visibleW && r < frameH)
                return false;
            uint64_t inRow = static_cast<uint64_t>(frameW - px);
            if (rest < inRow) {
                px += static_cast<int>(rest);
                break;
            }
            rest -= inRow;
            px = 0;
            nextRow(r, p);
            if (nothingMoreLands(r, p))
                break; // the rest lands nowhere either
        }
        x = px;
        row = r;
        pass = p;
        placed += count;
        return true;
    };
    auto emit = [&](unsigned index) {
        int sx = left + x, sy = top + row;
        if (sx < width_ && sy < height_) {
            uint8_t *p = Row(height_ - 1 - sy) + static_cast<size_t>(sx) * 4u;
            if (static_cast<int>(index) == transparent) {
                p[0] = p[1] = p[2] = p[3] = 0;
            } else if (index < tableCount) {
                p[0] = table[index * 3 + 2];
                p[1] = table[index * 3 + 1];
                p[2] = table[index * 3];
                p[3] = 255;
            } else {
                p[0] = p[1] = p[2] = 0; // index beyond the colour table: black
                p[3] = 255;
            }
        }
        ++placed;
        if (++x < frameW)
            return;
        x = 0;
        nextRow(row, pass);
    };

    // LZW: each table entry is a prefix code plus one last byte; its length
    // and first byte let a string that lands nowhere be passed over whole.
    uint16_t prefix[kMaxCodes];
    uint8_t suffix[kMaxCodes];
    uint16_t length[kMaxCodes];
    uint8_t first[kMaxCodes];
    uint8_t stack[kMaxCodes + 1]; // longest string plus the byte of a new code
    const int clear = 1 << minCodeSize, end = clear + 1;
    for (int c = 0; c < clear; ++c) {
        length[c] = 1;
        first[c] = static_cast<uint8_t>(c);
    }
    int codeSize = minCodeSize + 1, next = clear + 2, previous = -1;
    uint8_t firstByte = 0;
    bool decoded = false;
    CodeReader reader(d, size, pos);
    int code;
    // The first index is read even when none can land, so a frame whose
    // data is unreadable fails as it does on the screen.
    while (placed < frameTotal && !(decoded && nothingMoreLands(row, pass)) &&
           reader.Next(codeSize, &code)) {
        if (code == clear) {
            codeSize = minCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end)
            break;
        if (previous < 0) {
            if (code > clear)
                break; // the first code after a clear must be a byte
            firstByte = static_cast<uint8_t>(code);
            emit(firstByte);
            decoded = true;
            previous = code;
            continue;
        }
        if (code > next)
            break; // a code not defined yet: corrupt data

        // The code just being defined (code == next) is the previous string
        // plus its first byte.
        const bool fresh = code == next;
        const int base = fresh ? previous : code;
        uint64_t count = static_cast<uint64_t>(length[base]) + (fresh ? 1u : 0u);
        if (count > frameTotal - placed)
            count = frameTotal - placed;
        firstByte = first[base];
        if (!skipsUnseen(count)) {
            // Spell the code backwards onto the stack.
            int depth = 0, c = code;
            if (fresh) {
                stack[depth++] = first[previous];
                c = previous;
            }
            while (c > end) {
                stack[depth++] = suffix[c];
                c = prefix[c];
            }
            stack[depth++] = static_cast<uint8_t>(c);
            while (depth > 0 && placed < frameTotal)
                emit(stack[--depth]);
        }

        if (next < kMaxCodes) {
            prefix[next] = static_cast<uint16_t>(previous);
            suffix[next] = firstByte;
            length[next] = static_cast<uint16_t>(length[previous] + 1);
            first[next] = first[previous];
            ++next;
            if (next == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        previous = code;
    }
    if (!decoded) {
        Clear();
        return false;
    }
    bpp_ = 8;
    hasAlpha_ = transparent >= 0;
    return true;
}
