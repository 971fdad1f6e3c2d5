// Fonts whose file is packed: FreeType unpacks a WOFF into one block of the
// size its header declares and keeps it while the face is open, so a small
// file can hold a gigabyte. The text class opens such a font only while what
// it unpacks to stays within a small bound.
#include "KFontRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "HostileFont.h"
#include "RectangleFont.h"

namespace {

// The bytes as a file in the test's folder, removed again at the end.
class FontFile {
public:
    FontFile(const std::string &name, const std::string &bytes) : path_(name) {
        FILE *file = std::fopen(path_.c_str(), "wb");
        written_ = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (file) {
            written_ = std::fclose(file) == 0 && written_;
        }
    }
    ~FontFile() { std::remove(path_.c_str()); }
    const char *path() const { return path_.c_str(); }
    bool written() const { return written_; }

private:
    std::string path_;
    bool written_ = false;
};

struct PackedCase {
    const char *name;
    uint32_t padBytes; // zeros packed into one table
    bool opens;
};

std::string SmallFont() {
    return RectangleFont({16, 4, 4, 8, 10});
}

} // namespace

class KFontRendererPackedFontTest : public ::testing::TestWithParam<PackedCase> {};

TEST_P(KFontRendererPackedFontTest, WoffOpensOnlyWhileItUnpacksToLittle) {
    const PackedCase &c = GetParam();
    const std::string woff = hostile_font::Woff(SmallFont(), c.padBytes);
    ASSERT_LT(woff.size(), 1u << 20); // the file itself stays small
    FontFile file(std::string("packed-") + c.name + ".woff", woff);
    ASSERT_TRUE(file.written());

    KFontRenderer font(file.path());
    if (c.opens) {
        ASSERT_NE(font.face, nullptr);
        EXPECT_GT(font.GetStringWidth("A", 0), 0);
    } else {
        EXPECT_EQ(font.face, nullptr);
        EXPECT_EQ(font.GetStringWidth("A", 0), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, KFontRendererPackedFontTest,
    ::testing::Values(PackedCase{"Plain", 0, true},
                      // 1 MiB unpacked: any real font's size.
                      PackedCase{"OneMegabyteUnpacked", 1u << 20, true},
                      // 96 MiB of zeros packed into about 100 KB.
                      PackedCase{"NinetySixMegabytesUnpacked", 96u << 20, false}),
    [](const ::testing::TestParamInfo<PackedCase> &info) { return std::string(info.param.name); });

// FreeType is built without Brotli: a WOFF2 font is not opened at all.
TEST(KFontRendererPackedFont, Woff2IsNotOpened) {
    std::string woff2 = "wOF2";
    rectangle_font::Put32(&woff2, 0x00010000);
    rectangle_font::Put32(&woff2, 48);
    woff2.append(36, '\0');
    FontFile file("packed.woff2", woff2);
    ASSERT_TRUE(file.written());
    KFontRenderer font(file.path());
    EXPECT_EQ(font.face, nullptr);
}
