// Camera-sized pictures under OpenGL for real, one at a time and two held at
// once as in a cross-fade: each loads at its size and draws its colour at
// the screen's centre.
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GlTestSupport.h"
#include "LargeJpeg.h"

namespace {

using largejpeg::LargeCase;

class GlLargePictureForegroundTest : public GlWindowTest,
                                     public ::testing::WithParamInterface<LargeCase> {};

TEST_P(GlLargePictureForegroundTest, EachPictureLoadsAtItsSizeAndShowsItsColour) {
    const LargeCase c = GetParam();
    std::vector<std::unique_ptr<KGraphicGL>> pictures;
    std::vector<std::string> paths;
    for (int i = 0; i < c.pictures; ++i) {
        // In the temporary folder of the test's own Wine prefix: the cases run
        // side by side, each under a wineserver of its own, and process ids
        // repeat across those, so a shared folder would let two cases
        // overwrite each other's pictures.
        char temp[MAX_PATH];
        ASSERT_NE(GetTempPathA(sizeof temp, temp), 0u);
        paths.push_back(std::string(temp) + "large-" + std::to_string(GetCurrentProcessId()) + "-" +
                        std::to_string(i) + ".jpg");
        ASSERT_TRUE(largejpeg::WriteFlat(paths.back(), c.width, c.height, 200,
                                         static_cast<uint8_t>(60 + 120 * i), 40));
        pictures.emplace_back(new KGraphicGL());
        // As the slideshow loads a slide.
        EXPECT_TRUE(pictures.back()->LoadPicture(paths.back().c_str(), true, true))
            << "picture " << i;
        ASSERT_EQ(pictures.back()->GetWidth(), c.width) << "picture " << i;
        ASSERT_EQ(pictures.back()->GetHeight(), c.height) << "picture " << i;
    }
    // Each drawn alone, centred as the slideshow draws it, after all were
    // loaded: the first still shows while the second is held.
    for (int i = 0; i < c.pictures; ++i) {
        ClearFrame();
        pictures[i]->BlitAlphaRotoZoom(
            0, 0, static_cast<float>(c.width), static_cast<float>(c.height),
            static_cast<int16_t>((800 - c.width) / 2), static_cast<int16_t>((600 - c.height) / 2),
            0, 1.0f, 1.0f, false, false, 0, 0);
        const Rgba centre = Frame::Read().At(400, 300);
        EXPECT_TRUE(SameColour(centre, Rgba{200, 60 + 120 * i, 40, centre.a}, 8)) // JPEG rounding
            << "picture " << i << " of " << c.pictures;
    }
    pictures.clear();
    for (const std::string &path : paths)
        remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Sizes, GlLargePictureForegroundTest,
                         ::testing::ValuesIn(largejpeg::LargeCases()),
                         [](const ::testing::TestParamInfo<LargeCase> &info) {
                             return largejpeg::LargeCaseName(info.param);
                         });

} // namespace
