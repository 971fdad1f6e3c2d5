// The picture folder count, the cyclic walks through the picture numbers and
// the quotations, the quote box over each picture, and slots without pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "AppState.h"
#include "KSystem.h"
#include "PictureList.h"
#include "TempFolder.h"

namespace {

// CountPictureFile returns true for skipped entries as well as counted ones, so its result says
// nothing about whether a name was counted; g_app.pictureCount alone tells. A null name, a leading
// dot, a folder and an entry marked kHiddenFileEntry all leave the count at 0.
TEST(CountPictureFileTest, CountsFilesButNotFoldersOrDotNames) {
    struct {
        const char *name;
        int isDirectory;
        bool counts;
    } cases[] = {
        {"1.jpg", 0, true},  {"notes.txt", 0, true},
        {"sub", 1, false},   {".hidden", 0, false},
        {".", 1, false},     {"..", 1, false},
        {nullptr, 0, false}, {"Thumbs.db", kHiddenFileEntry, false},
    };
    for (const auto &c : cases) {
        // Starting again from 0 for each row makes the expected count 1 or 0, whatever the rows
        // before it added.
        g_app.pictureCount = 0;
        EXPECT_TRUE(CountPictureFile(c.name, c.isDirectory, 0));
        EXPECT_EQ(g_app.pictureCount, c.counts ? 1 : 0) << (c.name ? c.name : "(null)");
    }
    // g_app is shared by the whole test program, so it goes back to its defaults before another
    // test reads it.
    g_app = AppState();
}

TEST(BuildPictureListTest, NumbersEveryCountedFileOnce) {
    TempFolder folder;
    folder.Write("1.jpg", "x");
    folder.Write("2.jpg", "x");
    folder.Write("readme.txt", "x");
    folder.Write(".dotfile", "x");
    folder.MakeFolder("sub");
    folder.MakeFolder(".git");

    g_app = AppState();
    // The function takes a search pattern, not a bare folder path. Of the six entries made above,
    // 1.jpg, 2.jpg and readme.txt count; the extension plays no part.
    BuildPictureListFrom((folder.Path() + "\\*.*").c_str());
    EXPECT_EQ(g_app.pictureCount, 3);
    std::vector<int32_t> numbers = g_app.pictureNumbers;
    // Sorted first, because the test leaves the order of the numbers open: it asks for 1 to
    // pictureCount, without gaps or repeats.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 3}));
    g_app = AppState();
}

// Explorer writes Thumbs.db and desktop.ini into picture folders as hidden
// system files; a file with either mark is no picture of the user's.
TEST(BuildPictureListTest, HiddenOrSystemFilesAreNotCounted) {
    struct {
        const char *name;
        DWORD attributes;
        bool counts;
    } cases[] = {
        {"1.jpg", FILE_ATTRIBUTE_NORMAL, true},
        {"2.jpg", FILE_ATTRIBUTE_ARCHIVE, true},
        {"Thumbs.db", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false},
        {"desktop.ini", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false},
        {"hidden.jpg", FILE_ATTRIBUTE_HIDDEN, false},
        {"system.jpg", FILE_ATTRIBUTE_SYSTEM, false},
    };
    TempFolder folder;
    int expected = 0;
    for (const auto &c : cases) {
        folder.Write(c.name, "x");
        // The marks are set after the file is written, and the folder is listed only once all six
        // files carry theirs.
        ASSERT_TRUE(SetFileAttributesA(folder.File(c.name).c_str(), c.attributes)) << c.name;
        const DWORD marks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        // Reading the marks back separates a file system that drops them from a wrong count. The
        // mask leaves out other bits, so the rows with NORMAL and ARCHIVE compare 0 with 0.
        ASSERT_EQ(GetFileAttributesA(folder.File(c.name).c_str()) & marks, c.attributes & marks)
            << c.name << ": the file system keeps no such mark";
        // A bool adds 0 or 1, so the six rows end with 2 expected pictures.
        expected += c.counts;
    }

    g_app = AppState();
    BuildPictureListFrom((folder.Path() + "\\*.*").c_str());
    EXPECT_EQ(g_app.pictureCount, expected);
    g_app = AppState();
}

// A folder without files and a folder that does not exist end the same way, with an empty number
// list.
TEST(BuildPictureListTest, EmptyOrMissingFolderGivesNoNumbers) {
    TempFolder folder;
    folder.MakeFolder("empty");
    g_app = AppState();
    BuildPictureListFrom((folder.File("empty") + "\\*.*").c_str());
    EXPECT_EQ(g_app.pictureCount, 0);
    EXPECT_TRUE(g_app.pictureNumbers.empty());
    BuildPictureListFrom((folder.File("missing") + "\\*.*").c_str());
    EXPECT_TRUE(g_app.pictureNumbers.empty());
    g_app = AppState();
}

// Each loads list is longer than its picture list, so the walk must wrap at least once.
struct WalkCase {
    std::vector<int32_t> list;
    std::vector<int32_t> loads; // numbers of the first loads, from nextPicture 1
};

class PictureWalkTest : public ::testing::TestWithParam<WalkCase> {};

// The walk starts at index 1, not 0: the list {3, 1, 2} gives 1, then 2, then wraps to 3. With the
// single entry {7}, index 1 is already past the end, yet the first load must still give 7.
TEST_P(PictureWalkTest, WalksCyclicallyFromEntryOne) {
    AppState app;
    app.pictureNumbers = GetParam().list;
    app.nextPicture = 1;
    std::vector<int32_t> loads;
    for (size_t i = 0; i < GetParam().loads.size(); i++) {
        loads.push_back(TakeNextPictureNumber(&app));
        // After each step nextPicture must be a valid index again. The sign is tested first, since
        // a negative value cast to size_t would turn into a huge one.
        ASSERT_GE(app.nextPicture, 0);
        ASSERT_LT(static_cast<size_t>(app.nextPicture), app.pictureNumbers.size());
    }
    EXPECT_EQ(loads, GetParam().loads);
}

INSTANTIATE_TEST_SUITE_P(Lists, PictureWalkTest,
                         ::testing::Values(WalkCase{{7}, {7, 7, 7, 7}},
                                           WalkCase{{4, 9}, {9, 4, 9, 4}},
                                           WalkCase{{3, 1, 2}, {1, 2, 3, 1, 2, 3, 1}},
                                           WalkCase{{5, 6, 7, 8}, {6, 7, 8, 5, 6}}));

// With nextQuote at 0 and three quotations the slots get 1, 2, 0, 1: the index moves on before it
// is handed out. With no quotations it must stay 0 rather than wrap by a count of zero.
TEST(QuoteWalkTest, SlotsGetTheNextQuotationCyclically) {
    struct {
        size_t quoteCount;
        std::vector<int32_t> indexes;
    } cases[] = {
        {0, {0, 0, 0}},
        {1, {0, 0, 0}},
        {2, {1, 0, 1, 0}},
        {3, {1, 2, 0, 1}},
    };
    for (const auto &c : cases) {
        AppState app;
        app.quotes.resize(c.quoteCount);
        app.nextQuote = 0;
        std::vector<int32_t> indexes;
        for (size_t i = 0; i < c.indexes.size(); i++) {
            // Calls alternate between slots 0 and 1, and the index is read back from the slot just
            // served.
            int slot = static_cast<int>(i % 2);
            TakeNextQuote(&app, slot);
            indexes.push_back(app.quoteIndex[slot]);
        }
        EXPECT_EQ(indexes, c.indexes) << c.quoteCount << " quotations";
    }
}

// The screen is 800 x 600. A 400 x 300 picture starts at (200, 150), so its box runs from 200 + 10
// to 600 - 10 and its top is 150 + 50. Halves are cut: 401 wide starts at 199.5, giving left 209
// and right 590. At 21 wide a single pixel remains between the margins; at 20 none does, and the
// full-screen box takes over. Width and height are limited separately, so 1000 x 100 keeps its own
// top of 300.
TEST(QuoteBoxTest, SitsInsideTheCentredPictureAndTheScreen) {
    struct {
        float width, height;
        int left, top, right;
    } cases[] = {
        // Pictures that fit the screen: 10 inside each side, 50 below the top.
        {400, 300, 210, 200, 590},
        {800, 600, 10, 50, 790},
        {401, 301, 209, 199, 590},
        {21, 600, 399, 50, 400},
        {800, 1, 10, 349, 790},
        // No room between the margins (no picture, or one too narrow): the
        // box of a full-screen picture, not a column of single letters.
        {0, 0, 10, 50, 790},
        {19, 300, 10, 50, 790},
        {20, 20, 10, 50, 790},
        // Larger than the screen: the box keeps to the screen's own.
        {1000, 700, 10, 50, 790},
        {2400, 1800, 10, 50, 790},
        {1000, 100, 10, 300, 790},
        {400, 700, 210, 50, 590},
        {16384, 16384, 10, 50, 790},
    };
    for (const auto &c : cases) {
        AppState app;
        SetQuoteBox(&app, 1, c.width, c.height);
        EXPECT_EQ(app.quoteBoxLeft[1], c.left) << c.width << " x " << c.height;
        EXPECT_EQ(app.quoteBoxTop[1], c.top) << c.width << " x " << c.height;
        EXPECT_EQ(app.quoteBoxRight[1], c.right) << c.width << " x " << c.height;
        // The box belongs to one slot: setting slot 1 must leave slot 0 at its default.
        EXPECT_EQ(app.quoteBoxLeft[0], 0);
    }
}

// With an empty number list LoadNextPicture still takes a quotation and sets the box, the same 10,
// 50, 790 that a 0 x 0 picture gets. Two quotations give slot 0 index 1 and slot 1 index 0.
TEST(LoadNextPictureTest, WithoutPicturesTheSlotStaysEmptyAndItsQuotationUsesTheScreen) {
    g_app = AppState();
    g_app.quotes.resize(2);
    g_app.nextPicture = 1;
    LoadNextPicture(0);
    LoadNextPicture(1);
    EXPECT_EQ(g_app.pictures[0], nullptr);
    EXPECT_EQ(g_app.pictures[1], nullptr);
    for (int slot = 0; slot < 2; slot++) {
        EXPECT_EQ(g_app.quoteBoxLeft[slot], 10);
        EXPECT_EQ(g_app.quoteBoxTop[slot], 50);
        EXPECT_EQ(g_app.quoteBoxRight[slot], 790);
    }
    EXPECT_EQ(g_app.quoteIndex[0], 1);
    EXPECT_EQ(g_app.quoteIndex[1], 0);
    g_app = AppState();
}

} // namespace
