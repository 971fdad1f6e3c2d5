// Telling the three roads apart from the host's command line.
#include <gtest/gtest.h>

#include <cstdint>

#include "CommandLine.h"

namespace {

// Feeds command lines from a table to ChooseRoad and PreviewHost and compares the road and the
// window number they return. Neither test keeps any state between rows.
struct RoadCase {
    const char *line;
    SaverRoad road;
};

class ChooseRoadTest : public ::testing::TestWithParam<RoadCase> {};

TEST_P(ChooseRoadTest, PicksTheRoad) {
    EXPECT_EQ(ChooseRoad(GetParam().line), GetParam().road);
}

// The letters count in lower case only: "/C" and "/P 1234" give the slideshow, as null and empty
// lines do. "/p 12 /c" gives the settings, so /c wins even when it comes after /p.
INSTANTIATE_TEST_SUITE_P(
    Lines, ChooseRoadTest,
    ::testing::Values(RoadCase{nullptr, kRoadSlideshow}, RoadCase{"", kRoadSlideshow},
                      RoadCase{"/s", kRoadSlideshow}, RoadCase{"/c", kRoadSettings},
                      RoadCase{"/c:1234", kRoadSettings}, RoadCase{"/C", kRoadSlideshow},
                      RoadCase{"/P 1234", kRoadSlideshow}, RoadCase{"/p 1234", kRoadPreview},
                      RoadCase{"/p 12 /c", kRoadSettings}, RoadCase{"x /p", kRoadPreview}));

// With or without a space, the digits are found. No digits give 0, and a number too big for 32
// bits stops at 0x7fffffff.
TEST(PreviewHostTest, ReadsTheNumberFromTheThirdCharacter) {
    struct {
        const char *line;
        intptr_t handle;
    } cases[] = {
        {"/p 1234", 1234},
        {"/p1234", 1234},
        {"/p", 0},
        {"/p abc", 0},
        {"/p 99999999999", 0x7fffffff},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(reinterpret_cast<intptr_t>(PreviewHost(c.line)), c.handle) << c.line;
    }
}

} // namespace
