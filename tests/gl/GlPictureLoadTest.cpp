// Loading OpenGL pictures: texture sides, decoders by extension, the texture
// image's content and alpha, keyed and masked loads, pixel arrays, and bad
// input at the picture level.
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../engine/TestInput.h"
#include "GlTestSupport.h"
#include "KImage.h"

namespace {

// Colours are written 0xRRGGBB. The first four fill the quadrants; magenta is not among them and
// serves as the transparent colour in the keyed tests.
const uint32_t kRed = 0xE01010;
const uint32_t kGreen = 0x10E020;
const uint32_t kBlue = 0x1020E0;
const uint32_t kYellow = 0xE0E010;
const uint32_t kMagenta = 0xFF00FF;

// 16 x 16 in four 8 x 8 quadrants: red, green on top; blue, yellow below.
std::vector<uint32_t> Quadrants() {
    std::vector<uint32_t> p(256);
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            p[y * 16 + x] = y < 8 ? (x < 8 ? kRed : kGreen) : (x < 8 ? kBlue : kYellow);
        }
    }
    return p;
}

// A different colour for every pixel, so that any misplaced pixel shows.
uint32_t Distinct(int x, int y) {
    // Red grows with the column and green with the row: (4, 2) gives red 210, green 140 and blue
    // 180. The channels stay within a byte up to column 4 and row 3. From column 5 or row 4 on the
    // sums carry into the next channel, so larger pictures made this way suit tests of size, not
    // of colour.
    return static_cast<uint32_t>(x * 50 + 10) << 16 | static_cast<uint32_t>(y * 60 + 20) << 8 |
           static_cast<uint32_t>(x * 20 + y * 30 + 40);
}

std::vector<uint32_t> DistinctPixels(int width, int height) {
    std::vector<uint32_t> p(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++)
            p[y * width + x] = Distinct(x, y);
    }
    return p;
}

Rgba Texel(const std::vector<uint8_t> &texels, int side, int x, int y) {
    // The side is that of the texture, which can be larger than the picture. In a texture of side
    // 4, texel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    const uint8_t *t = &texels[(static_cast<size_t>(y) * side + x) * 4];
    return Rgba{t[0], t[1], t[2], t[3]};
}

// A GIF of up to four colours, LZW codes of 3 bits with a clear code before
// every two pixels, so that the code width never grows.
std::vector<uint8_t> GifBytes(int width, int height, const uint32_t palette[4],
                              const std::vector<int> &indexes, int transparentIndex) {
    std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a'};
    // GIF stores 16-bit numbers with the low byte first, so 300 becomes 44, 1.
    auto put16 = [&](int v) {
        b.push_back(v & 255);
        b.push_back(v >> 8 & 255);
    };
    put16(width);
    put16(height);
    b.push_back(0x91); // global colour table of 4 entries
    b.push_back(0);
    b.push_back(0);
    for (int i = 0; i < 4; i++) {
        b.push_back(palette[i] >> 16 & 255);
        b.push_back(palette[i] >> 8 & 255);
        b.push_back(palette[i] & 255);
    }
    // A negative index leaves the whole graphic control block out, and the GIF then has no
    // transparent colour. Otherwise the block has 4 data bytes: the flag 1 that switches
    // transparency on, a delay of 0 in two bytes, and the index.
    if (transparentIndex >= 0) {
        const uint8_t gce[] = {0x21, 0xF9, 4, 1, 0, 0, static_cast<uint8_t>(transparentIndex), 0};
        b.insert(b.end(), gce, gce + sizeof gce);
    }
    // The image descriptor puts the one image at 0, 0 with the full size. The zero byte after it
    // means no colour table of its own and no interlacing, so rows follow from the top.
    b.push_back(0x2C);
    put16(0);
    put16(0);
    put16(width);
    put16(height);
    b.push_back(0);
    // With a minimum code size of 2 the indexes are codes 0 to 3, 4 is the clear code, 5 ends the
    // data, and codes start 3 bits wide.
    b.push_back(2); // minimum code size
    std::vector<int> codes;
    // After a clear code the decoder's table is reset and its next free entry is 6. Two pixels add
    // at most that one entry, and the width would grow only once entry 7 was filled. So the stream
    // runs 4, a, b, 4, c, d and needs no dictionary here.
    for (size_t i = 0; i < indexes.size(); i++) {
        if (i % 2 == 0)
            codes.push_back(4);
        codes.push_back(indexes[i]);
    }
    codes.push_back(5);
    std::vector<uint8_t> data;
    uint32_t bits = 0;
    int count = 0;
    // Codes are packed from the lowest bit up. For 4, 0, 1 the bits are 4 + (0 << 3) + (1 << 6) =
    // 68, 9 bits long: the byte 68 goes out and one bit stays for the next code.
    for (int code : codes) {
        bits |= static_cast<uint32_t>(code) << count;
        count += 3;
        while (count >= 8) {
            data.push_back(bits & 255);
            bits >>= 8;
            count -= 8;
        }
    }
    // The last bits, fewer than 8, go out as a byte filled up with zeros; without it the end code
    // could be cut.
    if (count > 0)
        data.push_back(bits & 255);
    // GIF image data comes in blocks of at most 255 bytes, each led by its length. The 16 x 16
    // picture has 128 clear codes, 256 pixels and the end code, 385 codes of 3 bits, which make
    // 145 bytes and so one block.
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t n = data.size() - at < 255 ? data.size() - at : 255;
        b.push_back(static_cast<uint8_t>(n));
        b.insert(b.end(), data.begin() + at, data.begin() + at + n);
    }
    // A block of length 0 closes the image data, and 0x3B closes the file.
    b.push_back(0);
    b.push_back(0x3B);
    return b;
}

std::vector<uint8_t> QuadrantGif() {
    const uint32_t palette[4] = {kRed, kGreen, kBlue, kYellow};
    std::vector<int> indexes(256);
    const std::vector<uint32_t> q = Quadrants();
    for (int i = 0; i < 256; i++) {
        // The indexes follow the order of the palette above, and whatever is not one of the first
        // three colours becomes 3. Changing one order without the other would swap quadrants.
        indexes[i] = q[i] == kRed ? 0 : q[i] == kGreen ? 1 : q[i] == kBlue ? 2 : 3;
    }
    return GifBytes(16, 16, palette, indexes, -1);
}

class GlPictureLoadForegroundTest : public GlWindowTest {};

struct SideCase {
    int width, height, side;
};

TEST_F(GlPictureLoadForegroundTest, TextureSideIsTheSmallestPowerOfTwoFromFourUp) {
    // The sizes lie on and around powers of two: 512 stays 512 while 513 needs 1024. The pairs 513
    // x 10 and 10 x 513 show that the larger dimension decides and that the texture is square
    // either way.
    const SideCase cases[] = {{1, 1, 4},       {3, 3, 4},       {4, 4, 4},
                              {5, 3, 8},       {300, 200, 512}, {512, 512, 512},
                              {513, 10, 1024}, {10, 513, 1024}, {800, 600, 1024}};
    for (const SideCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        const std::string file =
            WriteFile("side.bmp", BmpBytes(c.width, c.height, DistinctPixels(c.width, c.height)));
        KGraphicGL picture;
        ASSERT_TRUE(picture.LoadPicture(file.c_str(), true, true));
        EXPECT_EQ(picture.GetWidth(), c.width);
        EXPECT_EQ(picture.GetHeight(), c.height);
        EXPECT_EQ(picture.GetTextureSide(), c.side);
        // The size is also asked from OpenGL, so that the picture's own record of its side cannot
        // hide a texture of another size.
        EXPECT_EQ(TextureLevelParameter(picture, GL_TEXTURE_WIDTH), c.side);
        EXPECT_EQ(TextureLevelParameter(picture, GL_TEXTURE_HEIGHT), c.side);
    }
}

TEST_F(GlPictureLoadForegroundTest, TextureHoldsThePictureUprightWithTransparentBlackAround) {
    const std::string file = WriteFile("distinct.bmp", BmpBytes(5, 3, DistinctPixels(5, 3)));
    KGraphicGL picture;
    ASSERT_TRUE(picture.LoadPicture(file.c_str(), true, true));
    const std::vector<uint8_t> texels = TextureTexels(picture);
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) {
            SCOPED_TRACE(::testing::Message() << "texel " << x << ", " << y);
            // A 5 x 3 picture sits in the top left of an 8 x 8 texture. The other 49 texels have
            // to be zero in all four channels, not merely transparent.
            const Rgba expected = x < 5 && y < 3 ? RgbOf(Distinct(x, y)) : Rgba{0, 0, 0, 0};
            EXPECT_TRUE(SameColour(Texel(texels, 8, x, y), expected));
        }
    }
    // Drawn, the top row lands on top.
    picture.Blit(0, 0, 5, 3, 50, 60, false, false);
    const Frame frame = Frame::Read();
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 5; x++) {
            EXPECT_TRUE(SameColour(frame.At(50 + x, 60 + y), RgbOf(Distinct(x, y))));
        }
    }
    // The right column and the bottom row in the bounds lie one past the last pixel: 60 + 3 = 63.
    // Together with the texel checks this shows that nothing was drawn to the left or below.
    EXPECT_EQ(frame.Bounds(0).left, 50);
    EXPECT_EQ(frame.Bounds(0).bottom, 63);
}

struct FormatCase {
    const char *name;
    int format; // kit format to write, or K_IMAGE_GIF for the hand-made GIF
    // 0 asks for exact colours. A value above 0 allows that much difference and also makes the
    // test skip the quadrants' edges.
    int tolerance;
};

class GlPictureFormatForegroundTest : public GlWindowTest,
                                      public ::testing::WithParamInterface<FormatCase> {};

TEST_P(GlPictureFormatForegroundTest, FileAndMemoryLoadsDecodeByExtension) {
    const FormatCase &c = GetParam();
    const std::string file = c.format == K_IMAGE_GIF
                                 ? WriteFile(c.name, QuadrantGif())
                                 : WritePicture(c.name, c.format, 16, 16, Quadrants());
    KGraphicGL picture;
    ASSERT_TRUE(picture.LoadPicture(file.c_str(), true, true));
    EXPECT_EQ(picture.GetWidth(), 16);
    EXPECT_EQ(picture.GetHeight(), 16);
    const std::vector<uint8_t> texels = TextureTexels(picture);
    const std::vector<uint32_t> q = Quadrants();
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            // This drops the outermost columns and rows of each 8 x 8 quadrant and leaves its
            // inner 6 x 6 texels, so 144 of the 256 are compared.
            if (c.tolerance > 0 && (x % 8 == 0 || x % 8 == 7 || y % 8 == 0 || y % 8 == 7)) {
                continue; // JPEG blurs the quadrant edges
            }
            ASSERT_TRUE(SameColour(Texel(texels, 16, x, y), RgbOf(q[y * 16 + x]), c.tolerance))
                << x << ", " << y;
        }
    }

    // The memory load knows every format but GIF.
    const std::vector<uint8_t> bytes = ReadFileBytes(file);
    KGraphicGL fromMemory;
    const bool loaded = fromMemory.LoadPictureFromMemory(
        c.name, bytes.data(), static_cast<int>(bytes.size()), true, true);
    if (c.format == K_IMAGE_GIF) {
        EXPECT_FALSE(loaded);
        EXPECT_EQ(fromMemory.GetWidth(), 0);
        EXPECT_FALSE(fromMemory.HasTexture());
    } else {
        EXPECT_TRUE(loaded);
        EXPECT_EQ(fromMemory.GetWidth(), 16);
        // Compared without tolerance even for JPEG: both loads decode the same bytes and have to
        // give identical texels.
        EXPECT_EQ(TextureTexels(fromMemory), texels);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, GlPictureFormatForegroundTest,
                         ::testing::Values(FormatCase{"quad.bmp", K_IMAGE_BMP, 0},
                                           FormatCase{"quad.tga", K_IMAGE_TGA, 0},
                                           FormatCase{"quad.png", K_IMAGE_PNG, 0},
                                           FormatCase{"quad.jpg", K_IMAGE_JPG, 24},
                                           FormatCase{"quad.gif", K_IMAGE_GIF, 0}));

TEST_F(GlPictureLoadForegroundTest, CapitalExtensionLoadsFromFileButNotFromMemory) {
    WritePicture("CAPS.JPG", K_IMAGE_JPG, 16, 16, Quadrants());
    // The name is in a writable array so that the last check can show a load that lowers the case
    // of the caller's string in place.
    char name[] = "CAPS.JPG";
    KGraphicGL picture;
    EXPECT_TRUE(picture.LoadPicture(name, true, true));
    EXPECT_EQ(picture.GetWidth(), 16);
    EXPECT_STREQ(name, "CAPS.JPG");

    const std::vector<uint8_t> bytes = ReadFileBytes(name);
    KGraphicGL fromMemory;
    // The same name and bytes are refused here, because the memory load compares extensions with
    // their case. Callers have to pass it a lower-case extension.
    EXPECT_FALSE(fromMemory.LoadPictureFromMemory(name, bytes.data(),
                                                  static_cast<int>(bytes.size()), true, true));
    EXPECT_EQ(fromMemory.GetWidth(), 0);
    EXPECT_FALSE(fromMemory.HasTexture());
}

TEST_F(GlPictureLoadForegroundTest, LastExtensionInTheTestOrderDecides) {
    // PNG bytes under a name that also holds ".jpg": decoded once, as PNG.
    WritePicture("both.png.jpg", K_IMAGE_PNG, 16, 16, Quadrants());
    KGraphicGL picture;
    // The name ends in ".jpg", yet PNG decides: the position of an extension in the name does not
    // count.
    ASSERT_TRUE(picture.LoadPicture("both.png.jpg", true, true));
    EXPECT_EQ(picture.GetWidth(), 16);
    EXPECT_TRUE(SameColour(Texel(TextureTexels(picture), 16, 2, 2), RgbOf(kRed)));
}

TEST_F(GlPictureLoadForegroundTest, NameWithoutKnownExtensionFailsAndDrawsNothing) {
    // The bytes are those of a valid BMP, so the refusals below can come only from the name.
    WritePicture("plain.bmp", K_IMAGE_BMP, 16, 16, Quadrants());
    const std::vector<uint8_t> bytes = ReadFileBytes("plain.bmp");
    WriteFile("plain.dat", bytes);
    KGraphicGL picture;
    EXPECT_FALSE(picture.LoadPicture("plain.dat", true, true));
    EXPECT_FALSE(picture.LoadPictureFromMemory("plain.dat", bytes.data(),
                                               static_cast<int>(bytes.size()), true, true));
    EXPECT_EQ(picture.GetWidth(), 0);
    EXPECT_EQ(picture.GetHeight(), 0);
    picture.BlitAlpha(0, 0, 16, 16, 10, 10, false, false);
    EXPECT_EQ(Frame::Read().Bounds(0).right, 0);
}

TEST_F(GlPictureLoadForegroundTest, FailedLoadEmptiesAPictureThatHeldOne) {
    WritePicture("held.bmp", K_IMAGE_BMP, 16, 16, Quadrants());
    KGraphicGL picture;
    ASSERT_TRUE(picture.LoadPicture("held.bmp", true, true));
    // The old picture is given up even though the new one cannot be read, so a caller cannot fall
    // back on what it held before.
    EXPECT_FALSE(picture.LoadPicture("missing-file.bmp", true, true));
    EXPECT_EQ(picture.GetWidth(), 0);
    EXPECT_FALSE(picture.HasTexture());
}

struct AlphaFormatCase {
    bool trueColour, hasAlpha;
    GLint internalFormat;
};

TEST_F(GlPictureLoadForegroundTest, InternalFormatAndAlphaFollowTrueColourAndHasAlpha) {
    // The top byte is alpha. Entry 5 is column 1, row 1 of the 4 x 4 picture, the single
    // half-transparent pixel, and is read back below as texel (1, 1).
    std::vector<uint32_t> pixels(16, 0xFF102030);
    pixels[5] = 0x80405060;
    WritePicture("alpha.png", K_IMAGE_PNG, 4, 4, pixels, true);
    // True colour asks for the formats of 8 bits a channel; without it the unsized formats leave
    // the depth to the driver. The alpha flag decides separately whether there is an alpha channel
    // at all.
    const AlphaFormatCase cases[] = {{true, true, GL_RGBA8},
                                     {false, true, GL_RGBA},
                                     {true, false, GL_RGB8},
                                     {false, false, GL_RGB}};
    for (const AlphaFormatCase &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "trueColour " << c.trueColour << " hasAlpha " << c.hasAlpha);
        KGraphicGL picture;
        ASSERT_TRUE(picture.LoadPicture("alpha.png", c.trueColour, c.hasAlpha));
        EXPECT_EQ(TextureLevelParameter(picture, GL_TEXTURE_INTERNAL_FORMAT), c.internalFormat);
        const std::vector<uint8_t> texels = TextureTexels(picture);
        // A texture without an alpha channel reads back as fully opaque, so the 0x80 of the file
        // is lost without an error.
        EXPECT_EQ(Texel(texels, 4, 1, 1).a, c.hasAlpha ? 0x80 : 255);
        EXPECT_EQ(Texel(texels, 4, 0, 0).a, 255);
    }
}

TEST_F(GlPictureLoadForegroundTest, PictureWithoutAlphaIsOpaque) {
    // The values have 0 in their top byte, so an alpha of 255 shows that it was filled in and not
    // taken from there.
    WritePicture("opaque.bmp", K_IMAGE_BMP, 4, 4, std::vector<uint32_t>(16, 0x203040));
    KGraphicGL picture;
    ASSERT_TRUE(picture.LoadPicture("opaque.bmp", true, true));
    EXPECT_EQ(Texel(TextureTexels(picture), 4, 3, 3).a, 255);
}

TEST_F(GlPictureLoadForegroundTest,
       TransparentColourMakesItsPixelsTransparentOnlyWithAnAlphaChannel) {
    std::vector<uint32_t> pixels(16, 0x203040);
    // Entries 0 and 15 are the top left and bottom right corners. A picture loaded upside down
    // would move them to the other two corners and fail the checks.
    pixels[0] = pixels[15] = kMagenta;
    WritePicture("keyed.bmp", K_IMAGE_BMP, 4, 4, pixels);
    KGraphicGL picture;
    picture.SetTransparentColor(true, 0xFF, 0x00, 0xFF);
    ASSERT_TRUE(picture.LoadPicture("keyed.bmp", true, true));
    std::vector<uint8_t> texels = TextureTexels(picture);
    EXPECT_EQ(Texel(texels, 4, 0, 0).a, 0);
    EXPECT_EQ(Texel(texels, 4, 3, 3).a, 0);
    EXPECT_EQ(Texel(texels, 4, 1, 0).a, 255);

    // The transparent colour is still set on the picture, but without an alpha channel there is
    // nowhere to store it, and the key pixels stay opaque.
    ASSERT_TRUE(picture.LoadPicture("keyed.bmp", true, false));
    EXPECT_EQ(TextureLevelParameter(picture, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB8);
    texels = TextureTexels(picture);
    EXPECT_EQ(Texel(texels, 4, 0, 0).a, 255);
}

TEST_F(GlPictureLoadForegroundTest, KeyedLoadTakesTheKeyPixelAndKeepsTheColourForLaterLoads) {
    std::vector<uint32_t> first(16, 0x203040);
    // Entry 0 is the key pixel itself. Entry 6, at column 2 and row 1, has the same colour and
    // shows that the key works by colour and not by position.
    first[0] = first[6] = kMagenta;
    WritePicture("first.bmp", K_IMAGE_BMP, 4, 4, first);
    std::vector<uint32_t> second(16, 0x405060);
    second[9] = kMagenta;
    WritePicture("second.bmp", K_IMAGE_BMP, 4, 4, second);

    KGraphicGL picture;
    ASSERT_TRUE(picture.LoadKeyedPicture("first.bmp", 0, 0));
    std::vector<uint8_t> texels = TextureTexels(picture);
    EXPECT_EQ(Texel(texels, 4, 0, 0).a, 0);
    EXPECT_EQ(Texel(texels, 4, 2, 1).a, 0);
    EXPECT_EQ(Texel(texels, 4, 1, 0).a, 255);
    ASSERT_TRUE(picture.IsTransparentColorOn());
    uint8_t r, g, b;
    picture.GetTransparentColor(&r, &g, &b);
    EXPECT_EQ(r, 0xFF);
    EXPECT_EQ(g, 0x00);
    EXPECT_EQ(b, 0xFF);

    // A plain load, with no key position. Entry 9, at column 1 and row 2, turns transparent
    // because the colour taken from the first file stayed in the picture. A picture reused for
    // other files carries its key along.
    ASSERT_TRUE(picture.LoadPicture("second.bmp", true, true));
    texels = TextureTexels(picture);
    EXPECT_EQ(Texel(texels, 4, 1, 2).a, 0);
    EXPECT_EQ(Texel(texels, 4, 0, 0).a, 255);
}

TEST_F(GlPictureLoadForegroundTest, KeyPositionCountsRowsFromTheTop) {
    std::vector<uint32_t> pixels(16, 0x203040);
    pixels[3 * 4 + 1] = 0x00FF00; // column 1 of the bottom row
    WritePicture("keyrow.bmp", K_IMAGE_BMP, 4, 4, pixels);
    KGraphicGL picture;
    ASSERT_TRUE(picture.LoadKeyedPicture("keyrow.bmp", 1, 3));
    uint8_t r, g, b;
    picture.GetTransparentColor(&r, &g, &b);
    // Counted from the bottom, row 3 would be the top row, whose green is 0x30, so 0xFF shows
    // which way the rows go.
    EXPECT_EQ(g, 0xFF);
    EXPECT_EQ(Texel(TextureTexels(picture), 4, 1, 3).a, 0);
}

struct KeyPositionCase {
    int keyX, keyY;
};

TEST_F(GlPictureLoadForegroundTest, KeyPositionNegativeOrOutsideLeavesTheTransparentColour) {
    // The picture is black so that a stray key shows: if a pixel outside were read as 0, black
    // would become the transparent colour and the whole picture would vanish.
    WritePicture("nokey.bmp", K_IMAGE_BMP, 4, 4, std::vector<uint32_t>(16, 0x000000));
    const std::vector<uint8_t> bytes = ReadFileBytes("nokey.bmp");
    // Columns and rows run from 0 to 3, so 4 is the first value outside. One bad coordinate is
    // enough to leave the key unused, and the load itself still succeeds.
    const KeyPositionCase cases[] = {{-1, -1}, {-1, 0}, {0, -1}, {4, 0}, {0, 4}, {100, 100}};
    for (const KeyPositionCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.keyX << ", " << c.keyY);
        KGraphicGL picture;
        ASSERT_TRUE(picture.LoadKeyedPicture("nokey.bmp", c.keyX, c.keyY));
        EXPECT_FALSE(picture.IsTransparentColorOn());
        EXPECT_EQ(Texel(TextureTexels(picture), 4, 0, 0).a, 255);
        // Loading again into the same picture also shows that the first load left no key behind.
        ASSERT_TRUE(picture.LoadKeyedPictureFromMemory(
            "nokey.bmp", bytes.data(), static_cast<int>(bytes.size()), c.keyX, c.keyY));
        EXPECT_FALSE(picture.IsTransparentColorOn());
    }
}

TEST_F(GlPictureLoadForegroundTest, KeyedMemoryLoadTakesTheKeyPixel) {
    std::vector<uint32_t> pixels(16, 0x203040);
    pixels[5] = kMagenta;
    WritePicture("memkey.tga", K_IMAGE_TGA, 4, 4, pixels);
    const std::vector<uint8_t> bytes = ReadFileBytes("memkey.tga");
    KGraphicGL picture;
    ASSERT_TRUE(picture.LoadKeyedPictureFromMemory("memkey.tga", bytes.data(),
                                                   static_cast<int>(bytes.size()), 1, 1));
    EXPECT_TRUE(picture.IsTransparentColorOn());
    EXPECT_EQ(Texel(TextureTexels(picture), 4, 1, 1).a, 0);
}

TEST_F(GlPictureLoadForegroundTest, MaskBlueChannelBecomesAlpha) {
    WritePicture("masked.bmp", K_IMAGE_BMP, 4, 4, std::vector<uint32_t>(16, 0x808080));
    // Red is full in every mask pixel while blue rises in steps of 16 from 0 to 240. A load that
    // took alpha from red would make everything opaque.
    std::vector<uint32_t> mask(16);
    for (int i = 0; i < 16; i++)
        mask[i] = static_cast<uint32_t>(0xFF0000 | (i * 16));
    WritePicture("mask.bmp", K_IMAGE_BMP, 4, 4, mask);
    for (bool trueColour : {true, false}) {
        KGraphicGL picture;
        ASSERT_TRUE(picture.LoadPictureWithMask("masked.bmp", "mask.bmp", trueColour));
        EXPECT_EQ(TextureLevelParameter(picture, GL_TEXTURE_INTERNAL_FORMAT),
                  trueColour ? GL_RGBA8 : GL_RGBA);
        const std::vector<uint8_t> texels = TextureTexels(picture);
        for (int i = 0; i < 16; i++) {
            EXPECT_TRUE(SameColour(Texel(texels, 4, i % 4, i / 4), Rgba{128, 128, 128, i * 16}));
        }
    }
}

TEST_F(GlPictureLoadForegroundTest, MaskLoadWithoutUsableMaskOrPicture) {
    WritePicture("masked2.bmp", K_IMAGE_BMP, 4, 4, std::vector<uint32_t>(16, 0x808080));
    WritePicture("small-mask.bmp", K_IMAGE_BMP, 2, 2, std::vector<uint32_t>(4, 0x0000FF));
    KGraphicGL picture;
    // No mask file: the picture loads as it is, opaque, with an alpha channel.
    ASSERT_TRUE(picture.LoadPictureWithMask("masked2.bmp", "no-such-mask.bmp", true));
    EXPECT_EQ(TextureLevelParameter(picture, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
    EXPECT_EQ(Texel(TextureTexels(picture), 4, 3, 3).a, 255);
    // A mask smaller than the picture: outside it the picture is transparent.
    ASSERT_TRUE(picture.LoadPictureWithMask("masked2.bmp", "small-mask.bmp", true));
    const std::vector<uint8_t> texels = TextureTexels(picture);
    // The 2 x 2 mask lies over the picture's bottom left corner, not its top left: columns 0 and 1
    // of rows 2 and 3 get its 255, and the rest get 0.
    EXPECT_EQ(Texel(texels, 4, 0, 3).a, 255);
    EXPECT_EQ(Texel(texels, 4, 1, 2).a, 255);
    EXPECT_EQ(Texel(texels, 4, 0, 0).a, 0);
    EXPECT_EQ(Texel(texels, 4, 3, 3).a, 0);
    // No picture file: the load fails and the picture is empty.
    EXPECT_FALSE(picture.LoadPictureWithMask("no-such-picture.bmp", "small-mask.bmp", true));
    EXPECT_EQ(picture.GetWidth(), 0);
    EXPECT_FALSE(picture.HasTexture());
}

TEST_F(GlPictureLoadForegroundTest, MakeFromPixelsCopiesRowsFromTheTopAndClamps) {
    uint32_t pixels[6];
    // Each pixel has its own alpha, 0x40 to 0x45, so a mix-up of alpha values shows as well as one
    // of colours.
    for (int i = 0; i < 6; i++)
        pixels[i] = PixelOf(Distinct(i % 3, i / 3), 0x40 + i);
    for (bool trueColour : {true, false}) {
        KGraphicGL made;
        // Wrapping is switched on first to show that MakeFromPixels clamps regardless, unlike the
        // file loads, which apply the setting.
        made.SetTextureWrap(true);
        ASSERT_TRUE(made.MakeFromPixels(pixels, 3, 2, trueColour));
        EXPECT_EQ(made.GetWidth(), 3);
        EXPECT_EQ(made.GetHeight(), 2);
        EXPECT_EQ(made.GetTextureSide(), 4);
        EXPECT_EQ(TextureLevelParameter(made, GL_TEXTURE_INTERNAL_FORMAT),
                  trueColour ? GL_RGBA8 : GL_RGBA);
        EXPECT_EQ(TextureParameter(made, GL_TEXTURE_WRAP_S), GL_CLAMP);
        EXPECT_EQ(TextureParameter(made, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
        const std::vector<uint8_t> texels = TextureTexels(made);
        for (int i = 0; i < 6; i++) {
            Rgba expected = RgbOf(Distinct(i % 3, i / 3));
            expected.a = 0x40 + i;
            EXPECT_TRUE(SameColour(Texel(texels, 4, i % 3, i / 3), expected));
        }
        EXPECT_TRUE(SameColour(Texel(texels, 4, 3, 0), Rgba{0, 0, 0, 0}));
    }
}

TEST_F(GlPictureLoadForegroundTest, MakeFromPixelsBlanksTransparentColourInTheCallersArray) {
    // The third pixel has the key colour with another alpha and still matches, since alpha is not
    // compared. The fourth is one step off in blue and does not, so the match is exact.
    uint32_t pixels[4] = {PixelOf(kMagenta), PixelOf(0x102030), PixelOf(kMagenta, 0x10),
                          PixelOf(0xFF00FE)};
    KGraphicGL picture;
    picture.SetTransparentColor(true, 0xFF, 0x00, 0xFF);
    // Blanking writes into the caller's array, so it has to be writable, and its key pixels are
    // lost to any later use.
    ASSERT_TRUE(picture.MakeFromPixels(pixels, 2, 2, true));
    EXPECT_EQ(pixels[0], 0u);
    EXPECT_EQ(pixels[1], PixelOf(0x102030));
    EXPECT_EQ(pixels[2], 0u);
    EXPECT_EQ(pixels[3], PixelOf(0xFF00FE));
    EXPECT_EQ(Texel(TextureTexels(picture), 4, 0, 0).a, 0);
}

struct BadArrayCase {
    bool nullArray;
    int width, height;
};

TEST_F(GlPictureLoadForegroundTest, MakeFromPixelsRefusesBadArraysAndChangesNothing) {
    // 65536 and 20000 pixels a side need textures the context cannot make
    // (and on the 32-bit target 65536 x 65536 x 4 bytes overflows), 70000 is
    // beyond any texture side: all are refusals, not crashes.
    const BadArrayCase cases[] = {{true, 4, 4},      {false, 0, 4},     {false, 4, 0},
                                  {false, -3, 4},    {false, 20000, 1}, {false, 1, 20000},
                                  {false, 65536, 1}, {false, 70000, 1}};
    // The array is as long as the largest case needs, 70000 x 1. It holds the transparent colour
    // throughout, so if a call blanked pixels before refusing, the check of the first pixel would
    // show it.
    std::vector<uint32_t> pixels(70000, PixelOf(kMagenta));
    for (const BadArrayCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        KGraphicGL picture;
        picture.SetTransparentColor(true, 0xFF, 0x00, 0xFF);
        EXPECT_FALSE(
            picture.MakeFromPixels(c.nullArray ? nullptr : pixels.data(), c.width, c.height, true));
        EXPECT_FALSE(picture.HasTexture());
        EXPECT_EQ(picture.GetWidth(), 0);
        EXPECT_EQ(pixels[0], PixelOf(kMagenta));
        // After a refusal the picture holds no array and no texture; updating and drawing it have
        // to do nothing.
        picture.UpdateFromPixels();
        picture.Blit(0, 0, 4, 4, 0, 0, false, false);
    }
    // OpenGL keeps an error until it is asked for, so one check after the loop covers all the
    // cases.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlPictureLoadForegroundTest, UpdateFromPixelsUploadsTheArrayAgain) {
    uint32_t pixels[4] = {PixelOf(kRed), PixelOf(kGreen), PixelOf(kBlue), PixelOf(kYellow)};
    KGraphicGL picture;
    ASSERT_TRUE(picture.MakeFromPixels(pixels, 2, 2, true));
    // The array is changed after the texture was made, and UpdateFromPixels takes no argument: the
    // picture refers to the caller's array and does not keep a copy. The array has to outlive the
    // last update.
    pixels[3] = PixelOf(0x123456, 0x77);
    picture.UpdateFromPixels();
    const std::vector<uint8_t> texels = TextureTexels(picture);
    EXPECT_TRUE(SameColour(Texel(texels, 4, 1, 1), Rgba{0x12, 0x34, 0x56, 0x77}));
    EXPECT_TRUE(SameColour(Texel(texels, 4, 0, 0), RgbOf(kRed)));

    // A loaded picture has no array: nothing is uploaded.
    WritePicture("noarray.bmp", K_IMAGE_BMP, 2, 2, std::vector<uint32_t>(4, kBlue));
    KGraphicGL loaded;
    ASSERT_TRUE(loaded.LoadPicture("noarray.bmp", true, true));
    const std::vector<uint8_t> before = TextureTexels(loaded);
    loaded.UpdateFromPixels();
    EXPECT_EQ(TextureTexels(loaded), before);
}

TEST_F(GlPictureLoadForegroundTest, FreePictureTwiceIsHarmless) {
    WritePicture("free.bmp", K_IMAGE_BMP, 4, 4, Quadrants());
    KGraphicGL picture;
    ASSERT_TRUE(picture.LoadPicture("free.bmp", true, true));
    picture.FreePicture();
    picture.FreePicture();
    EXPECT_EQ(picture.GetWidth(), 0);
    EXPECT_EQ(picture.GetHeight(), 0);
    EXPECT_FALSE(picture.HasTexture());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlPictureLoadForegroundTest, LoadLeavesItsTextureBoundAndCached) {
    WritePicture("one.bmp", K_IMAGE_BMP, 4, 4, Quadrants());
    WritePicture("two.bmp", K_IMAGE_BMP, 4, 4, Quadrants());
    KGraphicGL first, second;
    ASSERT_TRUE(first.LoadPicture("one.bmp", true, true));
    ASSERT_TRUE(second.LoadPicture("two.bmp", true, true));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), second.GetTextureName());
    // OpenGL's own binding and g_boundTexture are checked apart, since one can be right while the
    // other is stale.
    EXPECT_EQ(g_boundTexture, static_cast<int32_t>(second.GetTextureName()));
    EXPECT_NE(first.GetTextureName(), second.GetTextureName());
}

TEST_F(GlPictureLoadForegroundTest, LoadsResetFilteringToNearestAndApplyTheWrapSetting) {
    WritePicture("filter.bmp", K_IMAGE_BMP, 4, 4, Quadrants());
    KGraphicGL picture;
    ASSERT_TRUE(picture.LoadPicture("filter.bmp", true, true));
    picture.SetTextureFiltering(true);
    EXPECT_EQ(TextureParameter(picture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(TextureParameter(picture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    picture.SetTextureWrap(true);
    EXPECT_EQ(TextureParameter(picture, GL_TEXTURE_WRAP_T), GL_REPEAT);
    // The second load makes a new texture with nearest filtering, although linear was set, but
    // keeps the wrap setting. Code that wants smooth filtering has to ask for it again after each
    // load.
    ASSERT_TRUE(picture.LoadPicture("filter.bmp", true, true));
    EXPECT_EQ(TextureParameter(picture, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(TextureParameter(picture, GL_TEXTURE_WRAP_S), GL_REPEAT);
    // The setting reaches the texture at once, with no further load.
    picture.SetTextureWrap(false);
    EXPECT_EQ(TextureParameter(picture, GL_TEXTURE_WRAP_S), GL_CLAMP);
}

// Damaged files: every load returns what it promises (false only when
// nothing could be read), the picture has the size the decoder reports, and
// drawing it is safe.
struct DamagedCase {
    const char *name;
    std::vector<uint8_t> bytes;
    // Tells whether the load returns true, not whether there is a usable picture: a damaged file
    // can load with size 0 x 0.
    bool loads;
    int width, height; // -1: the header's size or 0 x 0, as the decoder manages
};

std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes, size_t keep) {
    // The count is capped at the array's length, because a larger one would make resize add zero
    // bytes.
    bytes.resize(keep < bytes.size() ? keep : bytes.size());
    return bytes;
}

std::vector<uint8_t> HugeBmp() {
    std::vector<uint8_t> b = BmpBytes(2, 2, std::vector<uint32_t>(4, kRed));
    // A BMP header has the width at byte 18 and the height at byte 22, each in 4 bytes with the
    // low one first. The file still has pixels for 2 x 2, and 65535 x 65535 x 3 bytes would not
    // fit in 32 bits.
    b[18] = b[19] = 0xFF; // 65535 x 65535
    b[22] = b[23] = 0xFF;
    return b;
}

std::vector<uint8_t> NegativeBmp() {
    std::vector<uint8_t> b = BmpBytes(2, 2, std::vector<uint32_t>(4, kRed));
    b[18] = b[19] = b[20] = b[21] = 0xFF; // width -1
    return b;
}

TEST_F(GlPictureLoadForegroundTest, DamagedFilesNeverCrashTheLoads) {
    WritePicture("whole.png", K_IMAGE_PNG, 16, 16, Quadrants());
    WritePicture("whole.jpg", K_IMAGE_JPG, 16, 16, Quadrants());
    WritePicture("whole.tga", K_IMAGE_TGA, 16, 16, Quadrants());
    const std::vector<uint8_t> png = ReadFileBytes("whole.png");
    const std::vector<uint8_t> jpg = ReadFileBytes("whole.jpg");
    const std::vector<uint8_t> tga = ReadFileBytes("whole.tga");
    const std::vector<uint8_t> bmp = BmpBytes(16, 16, Quadrants());
    const std::vector<uint8_t> gif = QuadrantGif();
    std::vector<uint8_t> noise(300);
    // A fixed formula gives the same bytes on each run. They start 13, 110, 207, which is not how
    // a BMP, PNG, JPEG or GIF begins.
    for (size_t i = 0; i < noise.size(); i++)
        noise[i] = static_cast<uint8_t>(i * 97 + 13);

    const DamagedCase cases[] = {
        {"empty.bmp", {}, false, 0, 0},
        {"header.bmp", Truncated(bmp, 10), true, 0, 0},
        {"half.bmp", Truncated(bmp, bmp.size() / 2), true, -1, -1},
        {"huge.bmp", HugeBmp(), true, 0, 0},
        {"negative.bmp", NegativeBmp(), true, 0, 0},
        {"noise.bmp", noise, true, 0, 0},
        {"header.png", Truncated(png, 20), true, 0, 0},
        {"half.png", Truncated(png, png.size() / 2), true, -1, -1},
        {"noise.png", noise, true, 0, 0},
        {"header.jpg", Truncated(jpg, 30), true, 0, 0},
        {"half.jpg", Truncated(jpg, jpg.size() / 2), true, -1, -1},
        {"noise.jpg", noise, true, 0, 0},
        {"header.tga", Truncated(tga, 10), true, 0, 0},
        {"half.tga", Truncated(tga, tga.size() / 2), true, -1, -1},
        {"header.gif", Truncated(gif, 12), true, 0, 0},
        {"half.gif", Truncated(gif, gif.size() / 2), true, -1, -1},
        {"noise.gif", noise, true, 0, 0},
    };
    for (const DamagedCase &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.name, c.bytes);
        // The first round loads from the file, the second from memory. GIF has no second round,
        // because the memory load does not know the format.
        for (int via = 0; via < 2; via++) {
            KGraphicGL picture;
            const bool fromMemory = via == 1 && strstr(c.name, ".gif") == nullptr;
            if (via == 1 && !fromMemory)
                continue;
            const bool loaded =
                fromMemory
                    ? picture.LoadPictureFromMemory(c.name, c.bytes.data(),
                                                    static_cast<int>(c.bytes.size()), true, true)
                    : picture.LoadPicture(c.name, true, true);
            EXPECT_EQ(loaded, c.loads);
            if (c.width >= 0) {
                EXPECT_EQ(picture.GetWidth(), c.width);
                EXPECT_EQ(picture.GetHeight(), c.height);
            } else {
                // Half a file may give the header's size or nothing, depending on how far the
                // decoder gets, but no other width.
                EXPECT_TRUE(picture.GetWidth() == 0 || picture.GetWidth() == 16);
            }
            // A picture of size 0 x 0 still has a texture when the load returned true, so
            // HasTexture follows the result and not the size.
            EXPECT_EQ(picture.HasTexture(), loaded);
            // Draws with a 16 x 16 source even where the picture is empty, then with the picture's
            // own size, which may be 0, turned and enlarged. Both have to get through without a
            // crash.
            picture.BlitAlpha(0, 0, 16, 16, 0, 0, false, false);
            picture.BlitAlphaRotoZoom(0, 0, picture.GetWidth(), picture.GetHeight(), 100, 100, 30,
                                      2, 1, false, false, 0, 0);
        }
    }
}

TEST_F(GlPictureLoadForegroundTest, DecodedNothingGivesAnEmptySizeWithASmallTransparentTexture) {
    // The file can be read but has no PNG signature, which separates a decoder that finds nothing
    // from a missing file.
    WriteFile("nothing.png", std::vector<uint8_t>(40, 0));
    KGraphicGL picture;
    ASSERT_TRUE(picture.LoadPicture("nothing.png", true, true));
    EXPECT_EQ(picture.GetWidth(), 0);
    EXPECT_EQ(picture.GetTextureSide(), 4);
    for (uint8_t v : TextureTexels(picture))
        ASSERT_EQ(v, 0);
    // Drawn with its own size as source rectangle it covers no pixel.
    picture.BlitAlpha(0, 0, picture.GetWidth(), picture.GetHeight(), 10, 10, false, false);
    picture.Blit(0, 0, picture.GetWidth(), picture.GetHeight(), 10, 10, false, false);
    EXPECT_EQ(Frame::Read().Bounds(0).right, 0);
}

TEST_F(GlPictureLoadForegroundTest, MemoryLoadRefusesNullDataAndNegativeSizes) {
    const std::vector<uint8_t> bmp = BmpBytes(2, 2, std::vector<uint32_t>(4, kRed));
    KGraphicGL picture;
    // Null data, a negative size and a null name each end in false, and the picture stays empty.
    // The other arguments are good in each call, so a refusal points to the one bad value.
    EXPECT_FALSE(picture.LoadPictureFromMemory("a.bmp", nullptr, 10, true, true));
    EXPECT_FALSE(picture.LoadPictureFromMemory("a.bmp", bmp.data(), -5, true, true));
    EXPECT_FALSE(picture.LoadPictureFromMemory(nullptr, bmp.data(), 10, true, true));
    EXPECT_FALSE(picture.LoadKeyedPictureFromMemory("a.bmp", nullptr, 10, 0, 0));
    EXPECT_FALSE(picture.LoadPicture(nullptr, true, true));
    EXPECT_EQ(picture.GetWidth(), 0);
    // A size of 0 is handed to the decoder, which decodes nothing.
    EXPECT_TRUE(picture.LoadPictureFromMemory("a.bmp", bmp.data(), 0, true, true));
    EXPECT_EQ(picture.GetWidth(), 0);
}

} // namespace

namespace {

struct MessageBoxSeen {
    bool found = false;
    char text[128] = {};
};

// Waits for the message box, reads its text and presses OK.
void AnswerMessageBox(MessageBoxSeen *seen) {
    HWND box = nullptr;
    // The box appears some time after this thread starts, so the search is repeated until it is
    // found or the wait gives up.
    seen->found = WaitUntil([&box] {
        box = FindWindowA("#32770", "Screen Dimensions not specified, you will not see anything");
        return box != nullptr;
    });
    if (seen->found) {
        // 0xFFFF is the control id of the text in a Windows message box.
        GetDlgItemTextA(box, 0xFFFF, seen->text, sizeof seen->text);
        // Posting returns at once, without waiting for the other thread to handle the click.
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
}

TEST_F(GlPictureLoadForegroundTest, PictureMadeBeforeTheScreenSizeWarnsAndWorks) {
    KGraphicGL::SetScreenSize(0, 0, 0);
    MessageBoxSeen seen;
    // The constructor does not return while its message box is open, so the thread that presses OK
    // has to be running before the picture is made.
    std::thread answer(AnswerMessageBox, &seen);
    KGraphicGL *picture = new KGraphicGL();
    // Both threads use seen without a lock; it may be read only after the join.
    answer.join();
    EXPECT_TRUE(seen.found);
    EXPECT_STREQ(seen.text, "KGraphicGL::SetScreenSize Not Called!");
    uint32_t pixels[4] = {PixelOf(kRed), PixelOf(kRed), PixelOf(kRed), PixelOf(kRed)};
    // The warning does not disable the picture: it still makes a texture once the box is closed.
    EXPECT_TRUE(picture->MakeFromPixels(pixels, 2, 2, true));
    delete picture;
    Reactivate();
    // With the size set there is no message box to wait for: this returns.
    KGraphicGL quiet;
    EXPECT_EQ(FindWindowA("#32770", "Screen Dimensions not specified, you will not see anything"),
              nullptr);
}

TEST_F(GlPictureLoadForegroundTest, TextureTheRendererCannotMakeIsAFailedLoad) {
    WritePicture("nocontext.bmp", K_IMAGE_BMP, 4, 4, Quadrants());
    KGraphicGL picture;
    // A first load that works gives the picture something to lose, so the empty state after the
    // next one shows that the failure cleared it.
    ASSERT_TRUE(picture.LoadPicture("nocontext.bmp", true, true));
    // Without a current context no texture can be made.
    wglMakeCurrent(nullptr, nullptr);
    EXPECT_FALSE(picture.LoadPicture("nocontext.bmp", true, true));
    EXPECT_EQ(picture.GetWidth(), 0);
    EXPECT_FALSE(picture.HasTexture());
    // The array is valid and the size small, so the refusal comes from the missing context and not
    // from the arguments.
    uint32_t pixels[4] = {};
    EXPECT_FALSE(picture.MakeFromPixels(pixels, 2, 2, true));
    EXPECT_FALSE(picture.GrabScreen(nullptr));
    EXPECT_FALSE(picture.HasTexture());
    // Until this call the thread has no current context, so it has to come after the last refusal
    // and before anything else draws.
    Reactivate();
}

} // namespace
