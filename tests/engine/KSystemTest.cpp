// Program folder, absolute data paths and the directory walk, against the
// test program's real location and a real folder on disk.
#include "KSystem.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The folder the program really lives in, found independently of KSystem.
std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string name(path);
    // Cuts at the last backslash, which goes too: "C:\t\engine_tests.exe" gives "C:\t". Expected
    // values therefore put the separator back themselves.
    return name.substr(0, name.rfind('\\'));
}

struct PathCase {
    const char *path;
    bool relative; // expected result is ProgramFolder() + "\" + expected
    const char *expected;
};

// A leading slash, backslash or colon is dropped and the other slashes become backslashes, so
// "/data/images/1.jpg" gives "data\images\1.jpg" below the program folder. A drive right after the
// dropped character still makes the path absolute, as "\D:\x" shows. An empty path, or a lone
// separator, gives the folder with its trailing backslash.
const PathCase kPathCases[] = {
    {"data\\quotes.txt", true, "data\\quotes.txt"},
    {"/data/images/1.jpg", true, "data\\images\\1.jpg"},
    {"D:/pics/a.jpg", false, "D:\\pics\\a.jpg"},
    {"\\D:\\x", false, "D:\\x"},
    {":data/x.png", true, "data\\x.png"},
    // Only one leading separator is skipped.
    {"//data", true, "\\data"},
    {"preferences.raw", true, "preferences.raw"},
    {"", true, ""},
    {"\\", true, ""},
    {"C:", false, "C:"},
};

class MakeAppPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(MakeAppPathTest, TurnsDataPathsIntoAbsoluteOnes) {
    const PathCase &c = GetParam();
    std::string expected = c.relative ? ProgramFolder() + "\\" + c.expected : c.expected;
    EXPECT_EQ(std::string(KSystem::MakeAppPath(c.path)), expected) << "path: " << c.path;
}

INSTANTIATE_TEST_SUITE_P(Examples, MakeAppPathTest, testing::ValuesIn(kPathCases));

TEST(KSystemTest, GetAppDirectoryBeforeInitPathsFindsTheFolder) {
    g_appDirectory[0] = 0; // the state before any path operation
    const char *folder = KSystem::GetAppDirectory();
    // Compares addresses, not text: the caller gets the separate copy, not g_appDirectory itself.
    EXPECT_EQ(folder, g_appDirectoryCopy);
    EXPECT_EQ(std::string(folder), ProgramFolder());
    // The lookup must also have filled the global cleared above, not just the returned copy.
    EXPECT_EQ(std::string(g_appDirectory), ProgramFolder());
}

TEST(KSystemTest, InitPathsFillsTheFolderWithoutTrailingBackslash) {
    g_appDirectory[0] = 0;
    KSystem::InitPaths();
    // Taken as a string of its own, because the second InitPaths below writes to the same global
    // and the two results are compared.
    std::string folder = g_appDirectory;
    EXPECT_EQ(folder, ProgramFolder());
    // Stops the test here if the folder is empty, since back() on an empty string is undefined.
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '\\');
    KSystem::InitPaths(); // again: the same folder
    EXPECT_EQ(std::string(g_appDirectory), folder);
}

// A result lasts until the next call: both pointers name g_appPath, so reading the first one
// afterwards gives the second path. Callers that need two paths at once must copy the first.
TEST(KSystemTest, MakeAppPathReturnsOneSharedBuffer) {
    char *first = KSystem::MakeAppPath("data\\quotes.txt");
    char *second = KSystem::MakeAppPath("data\\myriad.ttf");
    EXPECT_EQ(first, g_appPath);
    EXPECT_EQ(second, g_appPath);
    EXPECT_EQ(std::string(first), ProgramFolder() + "\\data\\myriad.ttf");
}

TEST(KSystemTest, LongPathsAreCutTo259Bytes) {
    std::string longRelative(400, 'a');
    std::string longAbsolute = "D:/" + std::string(400, 'b');
    for (const std::string &path : {longRelative, longAbsolute}) {
        char *result = KSystem::MakeAppPath(path.c_str());
        ASSERT_EQ(strlen(result), (size_t)K_MAX_PATH - 1) << path;
        // substr(3) takes off "D:/", so that the prefix can be written with the backslash the
        // result has.
        std::string full =
            path == longRelative ? ProgramFolder() + "\\" + path : "D:\\" + path.substr(3);
        // The cut applies to the joined path, so the folder counts towards the 259: a folder of 20
        // characters and its backslash leave room for 238 of the 400 letters.
        EXPECT_EQ(std::string(result), full.substr(0, K_MAX_PATH - 1));
    }
    // Exactly 259 bytes fit whole.
    std::string fits = "D:" + std::string(K_MAX_PATH - 3, 'c');
    // Two characters of drive and 257 letters make 259, the longest path that is returned
    // unchanged.
    EXPECT_EQ(std::string(KSystem::MakeAppPath(fits.c_str())), fits);
}

// A real folder with a few entries, removed afterwards.
class ForEachFileTest : public testing::Test {
protected:
    // The tests of one process share this folder name, and creating the folder fails if it exists,
    // so TearDown has to remove it completely before the next test.
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(sizeof(temp), temp);
        folder = std::string(temp) + "ksystem_walk_" + std::to_string(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        for (const char *name : {"a.txt", "b.txt", "c.dat"}) {
            HANDLE h = CreateFileA((folder + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            CloseHandle(h);
        }
        // A folder named like a text file, so that "*.txt" matches it and the walk must tell it
        // from a file by more than its name.
        ASSERT_TRUE(CreateDirectoryA((folder + "\\sub.txt").c_str(), nullptr));
    }
    void TearDown() override {
        for (const char *name : {"a.txt", "b.txt", "c.dat"})
            DeleteFileA((folder + "\\" + name).c_str());
        // RemoveDirectoryA takes empty folders only, so the files and the inner folder go before
        // the outer one.
        RemoveDirectoryA((folder + "\\sub.txt").c_str());
        RemoveDirectoryA(folder.c_str());
    }

    struct Seen {
        std::string name;
        int isDirectory;
        int user;
    };
    // Static because the walk calls a plain function that has no test object. The values outlive a
    // test, so each test resets both before it walks.
    static std::vector<Seen> seen;
    static int stopAfter;
    static bool Record(const char *name, int isDirectory, int user) {
        seen.push_back({name, isDirectory, user});
        // False ends the walk. With stopAfter 1 the first entry makes the size 1, and 1 < 1 is
        // false; 1000 is more than the folder ever holds.
        return (int)seen.size() < stopAfter;
    }

    std::string folder;
};

std::vector<ForEachFileTest::Seen> ForEachFileTest::seen;
int ForEachFileTest::stopAfter;

TEST_F(ForEachFileTest, CallsBackForEveryMatchWithNameKindAndUser) {
    seen.clear();
    stopAfter = 1000;
    KSystem::ForEachFile((folder + "\\*.txt").c_str(), Record, 77);
    // a.txt, b.txt and the folder sub.txt; c.dat does not match.
    ASSERT_EQ(seen.size(), 3u);
    int directories = 0;
    for (const Seen &s : seen) {
        EXPECT_EQ(s.name.find('\\'), std::string::npos) << "no folder in " << s.name;
        EXPECT_EQ(s.user, 77);
        EXPECT_EQ(s.isDirectory, s.name == "sub.txt" ? 1 : 0) << s.name;
        directories += s.isDirectory;
    }
    EXPECT_EQ(directories, 1);
}

TEST_F(ForEachFileTest, HiddenOrSystemFilesAreReportedAsSuch) {
    // b.txt hidden, c.dat system (as Explorer marks Thumbs.db and desktop.ini
    // with both), the folder hidden too: it stays a folder.
    ASSERT_TRUE(SetFileAttributesA((folder + "\\b.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesA((folder + "\\c.dat").c_str(), FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(SetFileAttributesA((folder + "\\sub.txt").c_str(),
                                   FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
    seen.clear();
    stopAfter = 1000;
    KSystem::ForEachFile((folder + "\\*.*").c_str(), Record, 0);
    std::vector<std::pair<std::string, int>> kinds;
    for (const Seen &s : seen) {
        // The pattern also matches the folder's own "." and ".." entries, which are not part of
        // what is checked.
        if (s.name != "." && s.name != "..") {
            kinds.push_back({s.name, s.isDirectory});
        }
    }
    // The order of a directory walk depends on the file system, so the pairs are sorted by name
    // before they are compared with a fixed list.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::pair<std::string, int>>{{"a.txt", kFileEntry},
                                                               {"b.txt", kHiddenFileEntry},
                                                               {"c.dat", kHiddenFileEntry},
                                                               {"sub.txt", kFolderEntry}}));
}

TEST_F(ForEachFileTest, StopsWhenTheCallbackSaysSo) {
    seen.clear();
    stopAfter = 1;
    KSystem::ForEachFile((folder + "\\*").c_str(), Record, 0);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ForEachFileTest, NoMatchAndNullArgumentsCallNothing) {
    seen.clear();
    stopAfter = 1000;
    KSystem::ForEachFile((folder + "\\*.jpg").c_str(), Record, 0);
    KSystem::ForEachFile(nullptr, Record, 0);
    // The pattern does match entries here, so it is the null callback alone that must keep the
    // walk from calling.
    KSystem::ForEachFile((folder + "\\*").c_str(), nullptr, 0);
    EXPECT_TRUE(seen.empty());
}

TEST_F(ForEachFileTest, RelativePatternsAreRelativeToTheCurrentDirectory) {
    char previous[MAX_PATH];
    GetCurrentDirectoryA(sizeof(previous), previous);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    seen.clear();
    stopAfter = 1000;
    KSystem::ForEachFile("*.dat", Record, 0);
    // Put back before the assertions, which may leave the test early: the current directory
    // belongs to the whole process, and TearDown cannot remove a folder that is still current.
    SetCurrentDirectoryA(previous);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, "c.dat");
}

} // namespace
