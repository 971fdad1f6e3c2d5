// "preferences.raw": the four bytes of the renderer index, and files that
// are missing or too short.
#include <gtest/gtest.h>

#include <string>

#include "Preferences.h"
#include "TempFolder.h"

namespace {

// Writes renderer choices into a temporary folder and checks both the raw bytes and the value read
// back. Reading needs four bytes: extra ones are ignored, and with fewer the caller's value stays
// as it was.
TEST(PreferencesTest, WritesTheFourLittleEndianBytes) {
    struct {
        int32_t value;
        std::string bytes;
    } cases[] = {
        {0, std::string("\0\0\0\0", 4)},
        {1, std::string("\1\0\0\0", 4)},
        {-1, std::string("\xff\xff\xff\xff", 4)},
        {0x01020304, std::string("\4\3\2\1", 4)},
    };
    TempFolder folder;
    for (const auto &c : cases) {
        ASSERT_TRUE(WriteRendererChoice(folder.File("preferences.raw").c_str(), c.value));
        EXPECT_EQ(folder.Read("preferences.raw"), c.bytes) << c.value;
        // This value is in none of the cases, so a read that reports success without storing
        // anything is caught.
        int32_t read = 12345;
        EXPECT_TRUE(ReadRendererChoice(folder.File("preferences.raw").c_str(), &read));
        EXPECT_EQ(read, c.value);
    }
}

TEST(PreferencesTest, ReadsOnlyTheFirstFourBytes) {
    TempFolder folder;
    folder.Write("preferences.raw", std::string("\5\0\0\0\1\1\1\1", 8));
    int32_t choice = 0;
    EXPECT_TRUE(ReadRendererChoice(folder.File("preferences.raw").c_str(), &choice));
    EXPECT_EQ(choice, 5);
}

TEST(PreferencesTest, MissingOrShortFileKeepsTheChoice) {
    TempFolder folder;
    int32_t choice = 0;
    EXPECT_FALSE(ReadRendererChoice(folder.File("missing.raw").c_str(), &choice));
    EXPECT_EQ(choice, 0);
    // A partly filled result would show: two bytes of 1 would read as 257 instead of 0.
    for (int length = 0; length < 4; length++) {
        folder.Write("short.raw", std::string(length, '\1'));
        choice = 0;
        EXPECT_FALSE(ReadRendererChoice(folder.File("short.raw").c_str(), &choice)) << length;
        EXPECT_EQ(choice, 0) << length << " bytes";
    }
}

// The parent folders do not exist, so the file cannot be created.
TEST(PreferencesTest, AFileThatCannotBeWrittenIsReported) {
    TempFolder folder;
    EXPECT_FALSE(WriteRendererChoice(folder.File("no\\such\\folder\\p.raw").c_str(), 1));
}

} // namespace
