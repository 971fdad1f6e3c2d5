// The log-file set: mode 1 opens four files in the current directory, any
// other mode none.
#include "KLogFiles.h"

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

namespace {

// Names without a folder, so they are looked up in whatever directory is current at the time of
// the call.
const char *const kNames[] = {"infos.log", "errors.log", "fatals.log", "debug.log"};

TEST(KLogFilesTest, TheSystemInstanceOpensNothing) {
    EXPECT_EQ(g_logFiles.mode, 2);
    // The flags and the file pointers are separate: three flags are on here although no file is
    // open, so a set flag alone doesn't mean there is a file to write to.
    EXPECT_FALSE(g_logFiles.infosOn);
    EXPECT_TRUE(g_logFiles.errorsOn);
    EXPECT_TRUE(g_logFiles.fatalsOn);
    EXPECT_TRUE(g_logFiles.debugOn);
    EXPECT_EQ(g_logFiles.infos, nullptr);
    EXPECT_EQ(g_logFiles.errors, nullptr);
    EXPECT_EQ(g_logFiles.fatals, nullptr);
    EXPECT_EQ(g_logFiles.debug, nullptr);
}

TEST(KLogFilesTest, ModeOneOpensFourFilesAndClosesThem) {
    char temp[MAX_PATH], previous[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    // The process id keeps two test programs running at once out of each other's folder.
    std::string folder = std::string(temp) + "klogfiles_" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    GetCurrentDirectoryA(sizeof(previous), previous);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    {
        // The inner block ends the object's life before the deletions below.
        KLogFiles logs(1);
        EXPECT_EQ(logs.mode, 1);
        EXPECT_NE(logs.infos, nullptr);
        EXPECT_NE(logs.errors, nullptr);
        EXPECT_NE(logs.fatals, nullptr);
        EXPECT_NE(logs.debug, nullptr);
        for (const char *name : kNames)
            EXPECT_NE(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES) << name;
    }
    // Closed by the destructor: the files can go.
    for (const char *name : kNames)
        EXPECT_TRUE(DeleteFileA(name)) << name;
    // Windows won't remove a directory that is still current, so the old one is restored first.
    SetCurrentDirectoryA(previous);
    RemoveDirectoryA(folder.c_str());
}

} // namespace
