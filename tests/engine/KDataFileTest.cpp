// The data-file reader: every result code, the whole-file read of the picture
// decoders, and the archive rules, on real files.
#include "KDataFile.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KArchiveList.h"

namespace {

// The process id keeps two running copies of the tests from sharing a file. GetTempPathA ends its
// answer with a backslash, so the stem can follow directly.
std::string TempName(const char *stem) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    return std::string(temp) + stem + std::to_string(GetCurrentProcessId()) + ".bin";
}

// Neighbouring bytes differ and the sequence repeats after 256, so a read from a slightly wrong
// offset shows: byte 0 is 3, byte 1 is 10, byte 100 is 703 mod 256 = 191.
std::vector<unsigned char> Pattern(int length) {
    std::vector<unsigned char> bytes(length);
    for (int i = 0; i < length; ++i)
        bytes[i] = (unsigned char)(i * 7 + 3);
    return bytes;
}

// A failed assertion here returns from this helper alone; the calling test runs on. An empty
// vector still creates the file, with length 0.
void WriteFile(const std::string &path, const std::vector<unsigned char> &bytes) {
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// Gives each test a fresh file of 1000 known bytes and keeps the same bytes in contents for
// comparison. Data files declared in a test body are destroyed before TearDown runs, so their
// handles no longer block the deletion.
class KDataFileTest : public testing::Test {
protected:
    void SetUp() override {
        path = TempName("kdatafile_");
        contents = Pattern(1000);
        WriteFile(path, contents);
    }
    void TearDown() override { DeleteFileA(path.c_str()); }

    std::string path;
    std::vector<unsigned char> contents;
};

TEST_F(KDataFileTest, ANewDataFileIsClosed) {
    KDataFile data;
    EXPECT_EQ(data.file, nullptr);
    EXPECT_FALSE(data.fromArchive);
    EXPECT_EQ(data.mode, 0);
    EXPECT_EQ(data.base, 0);
    EXPECT_EQ(data.size, 0);
    EXPECT_EQ(data.next, nullptr);
    EXPECT_EQ(data.prev, nullptr);
}

TEST_F(KDataFileTest, TheDecodersWholeFileReadGivesTheFile) {
    KDataFile data;
    ASSERT_EQ(data.Open(path.c_str(), K_DATAFILE_MODE_READ), K_DATAFILE_OK);
    EXPECT_EQ(data.mode, K_DATAFILE_MODE_READ);
    EXPECT_FALSE(data.fromArchive);
    EXPECT_EQ(std::string(g_dataFilePath), path);
    // Starts at a value no file size can have, so a Tell that leaves it unset is noticed.
    int size = -1;
    // Seek takes the origin first and the offset second: 0 is the start, 1 the current position, 2
    // the end. Going to the end, asking for the position and going back to the start is how the
    // size is found.
    ASSERT_EQ(data.Seek(2, 0), K_DATAFILE_OK);
    ASSERT_EQ(data.Tell(&size), K_DATAFILE_OK);
    ASSERT_EQ(size, 1000);
    ASSERT_EQ(data.Seek(0, 0), K_DATAFILE_OK);
    int position = -1;
    EXPECT_EQ(data.Tell(&position), K_DATAFILE_OK);
    EXPECT_EQ(position, 0);
    std::vector<unsigned char> buffer(size);
    ASSERT_EQ(data.Read(buffer.data(), size), K_DATAFILE_OK);
    EXPECT_EQ(buffer, contents);
    data.Close();
    EXPECT_EQ(data.mode, 0);
    EXPECT_EQ(data.file, nullptr);
}

TEST_F(KDataFileTest, SeekOriginsAndTell) {
    KDataFile data;
    ASSERT_EQ(data.Open(path.c_str(), K_DATAFILE_MODE_READ), K_DATAFILE_OK);
    // The steps run in order on one open file, and those with origin 1 build on the step before:
    // 10, then 10 + 5 = 15, then 15 - 3 = 12. Reordering the table changes the expected values.
    struct Step {
        int origin, offset, expected;
    } steps[] = {{0, 10, 10}, {1, 5, 15}, {1, -3, 12}, {2, 0, 1000}, {2, -100, 900}, {0, 0, 0}};
    for (const Step &s : steps) {
        ASSERT_EQ(data.Seek(s.origin, s.offset), K_DATAFILE_OK);
        int position = -1;
        ASSERT_EQ(data.Tell(&position), K_DATAFILE_OK);
        EXPECT_EQ(position, s.expected) << "origin " << s.origin << " offset " << s.offset;
    }
    EXPECT_EQ(data.Seek(3, 0), K_DATAFILE_BAD_ARGUMENT);
    EXPECT_EQ(data.Seek(-1, 0), K_DATAFILE_BAD_ARGUMENT);
}

TEST_F(KDataFileTest, AMissingFileFailsAndStaysClosed) {
    KDataFile data;
    std::string missing = TempName("kdatafile_missing_");
    EXPECT_EQ(data.Open(missing.c_str(), K_DATAFILE_MODE_READ), K_DATAFILE_OPEN_FAILED);
    EXPECT_EQ(data.mode, 0);
    char byte;
    // The failed Open left the mode at 0, so Read answers as for a file that was never opened.
    EXPECT_EQ(data.Read(&byte, 1), K_DATAFILE_BAD_STATE);
}

// The file exists, so the refusal comes from the mode alone, and the object stays closed.
TEST_F(KDataFileTest, OnlyTheReadingModeOpens) {
    KDataFile data;
    EXPECT_EQ(data.Open(path.c_str(), 1001), K_DATAFILE_BAD_ARGUMENT);
    EXPECT_EQ(data.Open(path.c_str(), 0), K_DATAFILE_BAD_ARGUMENT);
    EXPECT_EQ(data.mode, 0);
    EXPECT_EQ(data.file, nullptr);
}

TEST_F(KDataFileTest, OpeningAnOpenFileKeepsTheFirst) {
    std::string other = TempName("kdatafile_other_");
    // The other file holds nothing but 0xEE, while the first begins 3, 10, 17, 24, so the four
    // bytes read below tell which file is open and that its position is still 0.
    WriteFile(other, std::vector<unsigned char>(10, 0xEE));
    KDataFile data;
    ASSERT_EQ(data.Open(path.c_str(), K_DATAFILE_MODE_READ), K_DATAFILE_OK);
    FILE *first = data.file;
    EXPECT_EQ(data.Open(other.c_str(), K_DATAFILE_MODE_READ), K_DATAFILE_BAD_STATE);
    EXPECT_EQ(data.file, first);
    unsigned char buffer[4];
    ASSERT_EQ(data.Read(buffer, 4), K_DATAFILE_OK);
    EXPECT_EQ(0, memcmp(buffer, contents.data(), 4));
    data.Close();
    DeleteFileA(other.c_str());
}

TEST_F(KDataFileTest, ReadsThatCannotBeWholeFail) {
    KDataFile data;
    ASSERT_EQ(data.Open(path.c_str(), K_DATAFILE_MODE_READ), K_DATAFILE_OK);
    unsigned char buffer[64];
    memset(buffer, 0x55, sizeof(buffer));
    // A count of zero is a failure too, not an empty success.
    EXPECT_EQ(data.Read(buffer, 0), K_DATAFILE_READ_FAILED);
    // A negative count is refused before anything is written.
    EXPECT_EQ(data.Read(buffer, -1), K_DATAFILE_READ_FAILED);
    EXPECT_EQ(buffer[0], 0x55);

    // A short read keeps the bytes it got and leaves the position after them.
    ASSERT_EQ(data.Seek(2, -10), K_DATAFILE_OK);
    EXPECT_EQ(data.Read(buffer, 20), K_DATAFILE_READ_FAILED);
    // The read began at 990 of 1000, so 10 of the 20 bytes exist. They are delivered although the
    // result is a failure, and the byte after them keeps its 0x55 filling.
    EXPECT_EQ(0, memcmp(buffer, contents.data() + 990, 10));
    EXPECT_EQ(buffer[10], 0x55);
    int position = 0;
    data.Tell(&position);
    EXPECT_EQ(position, 1000);
}

// An empty file opens like any other; its end is position 0, which is not an error.
TEST_F(KDataFileTest, AnEmptyFileHasSizeZero) {
    std::string empty = TempName("kdatafile_empty_");
    WriteFile(empty, {});
    KDataFile data;
    ASSERT_EQ(data.Open(empty.c_str(), K_DATAFILE_MODE_READ), K_DATAFILE_OK);
    int size = -1;
    data.Seek(2, 0);
    EXPECT_EQ(data.Tell(&size), K_DATAFILE_OK);
    EXPECT_EQ(size, 0);
    data.Close();
    DeleteFileA(empty.c_str());
}

TEST_F(KDataFileTest, DestroyingAnOpenDataFileClosesIt) {
    {
        KDataFile data;
        ASSERT_EQ(data.Open(path.c_str(), K_DATAFILE_MODE_READ), K_DATAFILE_OK);
        // The C library opens without delete sharing: the open file is held.
        EXPECT_FALSE(DeleteFileA(path.c_str()));
    }
    // Succeeds only once the destructor has closed the handle that blocked the same call above.
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST_F(KDataFileTest, PathsLongerThan259BytesAreRefusedAndCut) {
    std::string tooLong = path + std::string(300, 'x');
    KDataFile data;
    EXPECT_EQ(data.Open(tooLong.c_str(), K_DATAFILE_MODE_READ), K_DATAFILE_OPEN_FAILED);
    EXPECT_EQ(data.mode, 0);
    // The global keeps the first K_MAX_PATH - 1 characters and a terminator even though the open
    // is refused, so the long name cannot run past the buffer.
    EXPECT_EQ(strlen(g_dataFilePath), (size_t)K_MAX_PATH - 1);
    EXPECT_EQ(std::string(g_dataFilePath), tooLong.substr(0, K_MAX_PATH - 1));
    EXPECT_LE(strlen(g_dataFileName), (size_t)K_MAX_PATH - 1);
}

// An archive that holds one member, "member.bin": bytes 100 to 299 of its
// own C file, handed over in memberMode. It records the names it was asked
// for.
class TestArchive : public KDataFile {
public:
    // The archive borrows the store and does not close it; the fixture that opened it does.
    TestArchive(FILE *store, bool provides, int memberMode = K_DATAFILE_MODE_READ)
        : store(store), provides(provides), memberMode(memberMode) {}
    int OpenFromArchive(const char *name, KDataFile *target) override {
        // Noted before the decision, so that a refusal also counts as having been asked.
        asked.push_back(name);
        if (!provides || strcmp(name, "member.bin") != 0)
            return K_DATAFILE_BAD_STATE;
        // The member shares the archive's own FILE. The target needs fromArchive set, so that its
        // Close leaves that file open, and base and size, so that its positions count from byte
        // 100 and end at 200.
        target->file = store;
        target->fromArchive = true;
        target->mode = memberMode;
        target->base = 100;
        target->size = 200;
        return K_DATAFILE_OK;
    }
    FILE *store;
    bool provides;
    int memberMode;
    std::vector<std::string> asked;
};

// The cast to unsigned char matters: tolower is undefined for negative values, which a plain char
// above 127 can be.
std::string Lower(std::string text) {
    for (char &c : text)
        c = (char)tolower((unsigned char)c);
    return text;
}

// Opens the fixture's file a second time as the archive's store. The base SetUp must run first to
// create the file, and the store must be closed before the base TearDown, because an open file
// cannot be deleted.
class KDataFileArchiveTest : public KDataFileTest {
protected:
    void SetUp() override {
        KDataFileTest::SetUp();
        store = fopen(path.c_str(), "rb");
        ASSERT_NE(store, nullptr);
    }
    void TearDown() override {
        fclose(store);
        KDataFileTest::TearDown();
    }
    // The folder as Open compares it: lower case.
    std::string MemberPath(const char *name) {
        // With the folder in this form Open strips it and asks the archives for the bare name,
        // such as "member.bin".
        return Lower(KSystem::GetAppDirectory()) + "\\" + name;
    }
    FILE *store = nullptr;
};

// Seek, Tell and Read of a data file that is not open for reading: closed,
// or an archive member handed over in another mode than reading.
TEST_F(KDataFileArchiveTest, FilesNotOpenForReadingAnswerTheirCodes) {
    struct Case {
        const char *name;
        int memberMode; // 0: nothing opened
        int seek, tell, read;
    } cases[] = {
        {"closed", 0, K_DATAFILE_BAD_STATE, K_DATAFILE_BAD_STATE, K_DATAFILE_BAD_STATE},
        {"member in mode 1", 1, K_DATAFILE_BAD_STATE, K_DATAFILE_BAD_STATE, K_DATAFILE_NOT_READING},
        {"member in mode 1001", 1001, K_DATAFILE_BAD_STATE, K_DATAFILE_BAD_STATE,
         K_DATAFILE_NOT_READING},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestArchive archive(store, true, c.memberMode);
        KDataFile data;
        if (c.memberMode != 0) {
            // The archive is in the global list just for the Open call and is taken out before the
            // assertions, so a failing one cannot leave a local object linked there for later
            // tests.
            g_archives.AddArchive(&archive);
            const int opened = data.Open(MemberPath("member.bin").c_str(), K_DATAFILE_MODE_READ);
            g_archives.RemoveArchive(&archive);
            ASSERT_EQ(opened, K_DATAFILE_OK);
            ASSERT_EQ(data.mode, c.memberMode);
        }
        // The -7 here and the 0x55 bytes below are marks: a refused call must leave the caller's
        // variables untouched.
        int position = -7;
        unsigned char buffer[4] = {0x55, 0x55, 0x55, 0x55};
        EXPECT_EQ(data.Seek(0, 0), c.seek);
        EXPECT_EQ(data.Seek(2, 0), c.seek);
        EXPECT_EQ(data.Tell(&position), c.tell);
        EXPECT_EQ(position, -7);
        // Read tells two situations apart where Seek and Tell do not: a closed file is a bad
        // state, an open one in another mode is not being read.
        EXPECT_EQ(data.Read(buffer, 4), c.read);
        EXPECT_EQ(buffer[0], 0x55);
        data.Close();
        EXPECT_EQ(data.mode, 0);
        EXPECT_EQ(data.file, nullptr);
    }
    // A member's Close leaves the archive's own file open.
    EXPECT_EQ(fseek(store, 0, SEEK_SET), 0);
    // Reading the first byte proves that the shared FILE still works after the members were
    // closed.
    EXPECT_EQ(fgetc(store), contents[0]);
}

TEST_F(KDataFileArchiveTest, AnArchiveMemberReadsWithinItsBounds) {
    TestArchive archive(store, true);
    g_archives.AddArchive(&archive);
    KDataFile data;
    int result = data.Open(MemberPath("member.bin").c_str(), K_DATAFILE_MODE_READ);
    g_archives.RemoveArchive(&archive);
    ASSERT_EQ(result, K_DATAFILE_OK);
    ASSERT_EQ(archive.asked.size(), 1u);
    EXPECT_EQ(archive.asked[0], "member.bin");
    EXPECT_TRUE(data.fromArchive);

    int position = -1;
    data.Seek(0, 0);
    data.Tell(&position);
    EXPECT_EQ(position, 0);
    unsigned char byte;
    ASSERT_EQ(data.Read(&byte, 1), K_DATAFILE_OK);
    // Position 0 of the member is byte 100 of the store, so this byte is 191 and not the store's
    // first byte, 3.
    EXPECT_EQ(byte, contents[100]);
    data.Seek(2, 0);
    data.Tell(&position);
    // The end is the member's own size, not the 1000 bytes of the store.
    EXPECT_EQ(position, 200);
    // From the end of a member, the offset counts backwards.
    data.Seek(2, 50);
    data.Tell(&position);
    // 200 - 50 = 150. A plain file takes the opposite sign: there origin 2 with -100 gave 1000 -
    // 100 = 900.
    EXPECT_EQ(position, 150);

    data.Close();
    // The archive's own file stays open for its other members.
    EXPECT_EQ(fseek(store, 0, SEEK_SET), 0);
    EXPECT_EQ(fgetc(store), contents[0]);
}

TEST_F(KDataFileArchiveTest, ArchivesAreAskedInOrderUntilOneProvides) {
    // All three share one store, and the second and third could both provide the member, so the
    // untouched third list proves that the search stops at the first success.
    TestArchive refusing(store, false);
    TestArchive providing(store, true);
    TestArchive last(store, true);
    g_archives.AddArchive(&refusing);
    g_archives.AddArchive(&providing);
    g_archives.AddArchive(&last);
    KDataFile data;
    int result = data.Open(MemberPath("member.bin").c_str(), K_DATAFILE_MODE_READ);
    g_archives.RemoveArchive(&refusing);
    g_archives.RemoveArchive(&providing);
    g_archives.RemoveArchive(&last);
    EXPECT_EQ(result, K_DATAFILE_OK);
    EXPECT_EQ(refusing.asked.size(), 1u);
    EXPECT_EQ(providing.asked.size(), 1u);
    EXPECT_TRUE(last.asked.empty());
}

TEST_F(KDataFileArchiveTest, NamesKeepTheFolderUnlessItMatchesInLowerCase) {
    // This archive refuses everything, so it records the names and each Open goes on to the file
    // on disk.
    TestArchive archive(store, false);
    g_archives.AddArchive(&archive);
    KDataFile data;
    std::string upper = std::string(KSystem::GetAppDirectory()) + "\\Member.bin";
    // The result is not checked. The object has to stay closed here, since an open one would
    // refuse the next Open before any archive is asked.
    data.Open(upper.c_str(), K_DATAFILE_MODE_READ);
    data.Open(path.c_str(), K_DATAFILE_MODE_READ); // outside the folder: whole
    data.Close();
    g_archives.RemoveArchive(&archive);
    ASSERT_EQ(archive.asked.size(), 2u);
    // The program's folder holds a drive letter in capitals.
    if (upper != Lower(upper)) {
        EXPECT_EQ(archive.asked[0], upper);
    }
    EXPECT_EQ(archive.asked[1], path);
}

TEST_F(KDataFileArchiveTest, AFailedOpenIsNotAnArchiveQuestionForAnOpenFile) {
    TestArchive archive(store, true);
    KDataFile data;
    ASSERT_EQ(data.Open(path.c_str(), K_DATAFILE_MODE_READ), K_DATAFILE_OK);
    g_archives.AddArchive(&archive);
    EXPECT_EQ(data.Open(MemberPath("member.bin").c_str(), K_DATAFILE_MODE_READ),
              K_DATAFILE_BAD_STATE);
    // The state is checked before the mode: 5 would be a bad argument for a closed file, but an
    // open one answers bad state first, and no archive is asked in either call.
    EXPECT_EQ(data.Open(MemberPath("member.bin").c_str(), 5), K_DATAFILE_BAD_STATE);
    g_archives.RemoveArchive(&archive);
    EXPECT_TRUE(archive.asked.empty());
    EXPECT_FALSE(data.fromArchive);
}

TEST(KArchiveListTest, StartsEmptyAndUnlinksEverythingAtTheEnd) {
    // Depends on the tests before it having removed each archive they added to the global list.
    EXPECT_EQ(g_archives.count, 0);
    // The list is a ring that includes the list object itself: next is the first archive, prev the
    // last, and an empty list points to itself both ways.
    EXPECT_EQ(g_archives.next, &g_archives);
    EXPECT_EQ(g_archives.prev, &g_archives);

    // Declared outside the inner block so that they outlive the list and their links can be
    // checked after its destructor has run.
    KDataFile first, second;
    {
        KArchiveList list;
        list.AddArchive(&first);
        list.AddArchive(&second);
        list.AddArchive(&first); // already linked: stays where it is
        EXPECT_EQ(list.count, 2);
        EXPECT_EQ(list.next, &first);
        EXPECT_EQ(list.prev, &second);
        EXPECT_EQ(first.next, &second);
        EXPECT_EQ(second.prev, &first);
        EXPECT_EQ(second.next, &list);
    }
    EXPECT_EQ(first.next, nullptr);
    EXPECT_EQ(first.prev, nullptr);
    EXPECT_EQ(second.next, nullptr);
    EXPECT_EQ(second.prev, nullptr);
}

TEST(KArchiveListTest, RemoveJoinsTheNeighbours) {
    KDataFile a, b, c;
    KArchiveList list;
    list.AddArchive(&a);
    list.AddArchive(&b);
    list.AddArchive(&c);
    list.RemoveArchive(&b);
    list.RemoveArchive(&b); // not linked: nothing
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(a.next, &c);
    EXPECT_EQ(c.prev, &a);
    // Removal clears the links of the removed archive, and a second removal leaves both the count
    // and the neighbours as they were.
    EXPECT_EQ(b.next, nullptr);
    list.RemoveArchive(&a);
    list.RemoveArchive(&c);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.next, &list);
    EXPECT_EQ(list.prev, &list);
}

} // namespace
