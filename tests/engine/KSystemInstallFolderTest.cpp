// The program installed in folders that the 8-bit file calls cannot name as
// they are: a copy of this test program runs from each and reports what its
// data paths reached. Every folder above the install holds decoy data files,
// so a path that lands in another folder is seen.
#include "KSystem.h"

#include <windows.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

const wchar_t kReportVariable[] = L"WENDMERE_INSTALL_FOLDER_REPORT";

// ---- The copy's side: run before any test when the variable names a file.

int g_listed = 0;

bool CountEntry(const char *, int kind, int) {
    if (kind == kFileEntry)
        ++g_listed;
    return true;
}

std::string ReadWhole(const char *path) {
    std::string bytes;
    FILE *file = fopen(path, "rb");
    if (!file)
        return "(none)";
    char buffer[64];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.append(buffer, n);
    fclose(file);
    return bytes;
}

// What the data paths reach from the folder KSystem has taken: a file read,
// a folder listed, a font opened by FreeType, a file written.
std::string ReportPaths() {
    std::string report = std::string("folder=") + KSystem::GetAppDirectory() + "\n";
    report += "probe=" + ReadWhole(KSystem::MakeAppPath("data\\probe.txt")) + "\n";
    g_listed = 0;
    KSystem::ForEachFile(KSystem::MakeAppPath("data\\*.txt"), CountEntry, 0);
    report += "listed=" + std::to_string(g_listed) + "\n";
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool font = FT_Init_FreeType(&library) == 0 &&
                FT_New_Face(library, KSystem::MakeAppPath("data\\font.ttf"), 0, &face) == 0;
    report += std::string("font=") + (font ? "1" : "0") + "\n";
    FILE *written = fopen(KSystem::MakeAppPath("written.raw"), "wb");
    report += std::string("wrote=") + (written ? "1" : "0") + "\n";
    if (written)
        fclose(written);
    if (face)
        FT_Done_Face(face);
    if (library)
        FT_Done_FreeType(library);
    return report;
}

bool RunAsInstalledCopy() {
    wchar_t reportPath[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(kReportVariable, reportPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return false;
    KSystem::InitPaths();
    const std::string report = ReportPaths();
    FILE *out = _wfopen(reportPath, L"wb");
    if (out) {
        fwrite(report.data(), 1, report.size(), out);
        fclose(out);
    }
    ExitProcess(0);
    return true;
}

[[maybe_unused]] const bool kRanAsCopy = RunAsInstalledCopy();

// ---- The test's side.

// The extended form lets the wide calls take paths past MAX_PATH.
std::wstring Extended(const std::wstring &path) {
    return L"\\\\?\\" + path;
}

bool Exists(const std::wstring &path) {
    return GetFileAttributesW(Extended(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void RemoveTree(const std::wstring &folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Extended(folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(folder + L"\\" + name);
            else
                DeleteFileW(Extended(folder + L"\\" + name).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(Extended(folder).c_str());
}

std::string Narrow(const std::wstring &text) {
    std::string out(text.size() * 4 + 1, '\0');
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), &out[0],
                                (int)out.size(), nullptr, nullptr);
    out.resize(n > 0 ? n : 0);
    return out;
}

std::string Value(const std::string &report, const std::string &key) {
    size_t at = report.find(key + "=");
    if (at == std::string::npos)
        return "(missing)";
    size_t end = report.find('\n', at);
    return report.substr(at + key.size() + 1, end - at - key.size() - 1);
}

// An install folder below a fresh base folder under the temporary folder:
// every folder from the base down has data\probe.txt ("own" in the install
// folder, "decoy" above it), the install folder has data\font.ttf too.
// Removed with everything in it at the end.
class InstallTree {
public:
    InstallTree(const std::string &name, const std::vector<std::wstring> &parts) {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folders.push_back(std::wstring(temp) + L"ksystem-install-" +
                          std::to_wstring(GetCurrentProcessId()) + L"-" +
                          std::wstring(name.begin(), name.end()));
        for (const std::wstring &part : parts)
            folders.push_back(folders.back() + L"\\" + part);
        install = folders.back();
        RemoveTree(folders.front()); // left by a run that was stopped
        for (const std::wstring &folder : folders) {
            made &= CreateDirectoryW(Extended(folder).c_str(), nullptr) &&
                    CreateDirectoryW(Extended(folder + L"\\data").c_str(), nullptr) &&
                    WriteBytes(folder + L"\\data\\probe.txt", folder == install ? "own" : "decoy");
        }
        const std::string font = TEST_FONT_PATH;
        made &= CopyFileW(std::wstring(font.begin(), font.end()).c_str(),
                          Extended(install + L"\\data\\font.ttf").c_str(), FALSE) != 0;
    }
    ~InstallTree() { RemoveTree(folders.front()); }

    // A report of what was reached: its own files, nothing written above.
    void ExpectReached(const std::string &report) const {
        EXPECT_EQ(Value(report, "probe"), "own");
        EXPECT_EQ(Value(report, "listed"), "1");
        EXPECT_EQ(Value(report, "font"), "1");
        EXPECT_EQ(Value(report, "wrote"), "1");
        EXPECT_TRUE(Exists(install + L"\\written.raw"));
        ExpectNothingWrittenAbove();
    }
    // A report of nothing reached and nothing written anywhere.
    void ExpectNothingReached(const std::string &report) const {
        EXPECT_EQ(Value(report, "probe"), "(none)");
        EXPECT_EQ(Value(report, "listed"), "0");
        EXPECT_EQ(Value(report, "font"), "0");
        EXPECT_EQ(Value(report, "wrote"), "0");
        EXPECT_FALSE(Exists(install + L"\\written.raw"));
        ExpectNothingWrittenAbove();
    }
    void ExpectNothingWrittenAbove() const {
        for (const std::wstring &folder : folders) {
            if (folder != install) {
                EXPECT_FALSE(Exists(folder + L"\\written.raw")) << "written in " << Narrow(folder);
            }
        }
    }

    std::vector<std::wstring> folders;
    std::wstring install;
    bool made = true;

private:
    static bool WriteBytes(const std::wstring &path, const std::string &bytes) {
        HANDLE file = CreateFileW(Extended(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        DWORD written = 0;
        bool ok = WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr) &&
                  written == bytes.size();
        CloseHandle(file);
        return ok;
    }
};

const std::wstring kCyrillic =
    L"\u041f\u043e\u043b\u044c\u0437\u043e\u0432\u0430\u0442\u0435\u043b\u044c";
const std::wstring kChinese = L"\u5f20\u4f1f";

struct FolderCase {
    const char *name;
    // The folders below the base, the last one the install folder.
    std::vector<std::wstring> parts;
};

std::string CaseName(const testing::TestParamInfo<FolderCase> &info) {
    return info.param.name;
}

// A copy of this program installed in the folder and run from there, in a
// working folder (the base) whose own data files are decoys too.
const FolderCase kCopyCases[] = {
    {"ordinary", {L"Saver"}},
    {"cyrillic", {kCyrillic, L"Saver"}},
    {"chinese", {kChinese, L"Saver"}},
};

class InstalledCopyTest : public testing::TestWithParam<FolderCase> {};

TEST_P(InstalledCopyTest, ReadsAndWritesOnlyItsOwnFolder) {
    const FolderCase &c = GetParam();
    InstallTree tree(c.name, c.parts);
    ASSERT_TRUE(tree.made);
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring copy = tree.install + L"\\engine_tests.exe";
    ASSERT_TRUE(CopyFileW(self, copy.c_str(), FALSE));

    const std::wstring report = tree.folders.front() + L"\\report.txt";
    SetEnvironmentVariableW(kReportVariable, report.c_str());
    std::wstring commandLine = L"\"" + copy + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    bool started = CreateProcessW(copy.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0,
                                  nullptr, tree.folders.front().c_str(), &startup, &process);
    SetEnvironmentVariableW(kReportVariable, nullptr);
    ASSERT_TRUE(started) << "cannot start the copy (" << GetLastError() << ")";
    // A bound to catch a hang; the copy ends in well under a second.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    std::string text;
    FILE *file = _wfopen(report.c_str(), L"rb");
    if (file) {
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
            text.append(buffer, n);
        fclose(file);
    }
    SCOPED_TRACE(std::string("the copy reported\n") + text);
    tree.ExpectReached(text);
}

INSTANTIATE_TEST_SUITE_P(Folders, InstalledCopyTest, testing::ValuesIn(kCopyCases), CaseName);

// Short names as a volume without them gives: none at all, or the long
// name unchanged.
bool NoShortName(const wchar_t *, wchar_t *, int) {
    return false;
}
bool LongNameUnchanged(const wchar_t *path, wchar_t *shortPath, int size) {
    if ((int)wcslen(path) >= size)
        return false;
    wcscpy(shortPath, path);
    return true;
}
bool RealShortName(const wchar_t *path, wchar_t *shortPath, int size) {
    DWORD length = GetShortPathNameW(path, shortPath, (DWORD)size);
    return length > 0 && length < (DWORD)size;
}

// Folder parts that bring the base folder's path to exactly length
// characters (Wine starts no program from such a path, so these cases hand
// the program's path to KSystem themselves).
std::vector<std::wstring> PartsUpTo(const std::string &name, size_t length) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    size_t size = wcslen(temp) + wcslen(L"ksystem-install-") +
                  std::to_wstring(GetCurrentProcessId()).size() + 1 + name.size();
    std::vector<std::wstring> parts;
    for (wchar_t letter = L'a'; size + 61 + 11 < length; ++letter) {
        parts.push_back(std::wstring(60, letter));
        size += 61;
    }
    parts.push_back(std::wstring(length - size - 1, L'z'));
    return parts;
}

struct ChoiceCase {
    const char *name;
    std::vector<std::wstring> parts; // empty: up to folderLength characters
    size_t folderLength;
    KShortPathFunction shortPath;
    int form;
};

const ChoiceCase kChoiceCases[] = {
    {"ordinary", {L"Saver"}, 0, RealShortName, kAppFolderAsNamed},
    // The install folder's path ends 3 characters past the 259 that the
    // 8-bit module name holds: the cut falls inside the folder's own name.
    {"past_the_cut", {}, 262, RealShortName, kAppFolderShortName},
    {"past_the_cut_no_short_names", {}, 262, NoShortName, kAppFolderUnusable},
    {"past_the_cut_short_names_off", {}, 262, LongNameUnchanged, kAppFolderUnusable},
    // The module's path is past the cut, its folder is not, but the data
    // names joined to it would be.
    {"no_room_for_data_names", {}, 250, RealShortName, kAppFolderShortName},
    {"no_room_no_short_names", {}, 250, NoShortName, kAppFolderUnusable},
    {"cyrillic", {kCyrillic, L"Saver"}, 0, RealShortName, kAppFolderShortName},
    {"cyrillic_no_short_names", {kCyrillic, L"Saver"}, 0, NoShortName, kAppFolderCurrentDirectory},
    {"chinese_short_names_off",
     {kChinese, L"Saver"},
     0,
     LongNameUnchanged,
     kAppFolderCurrentDirectory},
};

// Puts the current directory back (before the tree in it is removed: a
// folder in use cannot be) and the program's own folder.
class RestorePaths {
public:
    RestorePaths() { GetCurrentDirectoryW(MAX_PATH, previous); }
    ~RestorePaths() {
        SetCurrentDirectoryW(previous);
        KSystem::InitPaths();
    }

private:
    wchar_t previous[MAX_PATH];
};

class FolderChoiceTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(FolderChoiceTest, TakesAFormThatReachesTheFolderOrNone) {
    const ChoiceCase &c = GetParam();
    InstallTree tree(c.name, c.parts.empty() ? PartsUpTo(c.name, c.folderLength) : c.parts);
    RestorePaths restore;
    ASSERT_TRUE(tree.made);
    if (c.folderLength) {
        ASSERT_EQ(tree.install.size(), c.folderLength);
    }
    // Started from elsewhere: a relative name that is not the folder's own
    // would reach this folder's decoys.
    ASSERT_TRUE(SetCurrentDirectoryW(tree.folders.front().c_str()));
    const std::wstring program = tree.install + L"\\wendmere.scr";
    EXPECT_EQ(KSystem::FillAppDirectoryFrom(program.c_str(), c.shortPath), c.form);
    const std::string report = ReportPaths();
    SCOPED_TRACE(std::string("reached\n") + report);
    if (c.form == kAppFolderUnusable) {
        tree.ExpectNothingReached(report);
        EXPECT_STREQ(KSystem::MakeAppPath("preferences.raw"), "");
        EXPECT_STREQ(KSystem::MakeAppPath("D:/pics/a.jpg"), "D:\\pics\\a.jpg");
    } else {
        tree.ExpectReached(report);
    }
    if (c.form == kAppFolderCurrentDirectory) {
        EXPECT_STREQ(KSystem::GetAppDirectory(), ".");
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, FolderChoiceTest, testing::ValuesIn(kChoiceCases),
                         [](const testing::TestParamInfo<ChoiceCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
