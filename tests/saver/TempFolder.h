// A fresh folder under the system's temporary folder, removed with its files
// (one level of subfolders) when the test ends.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

// Gives each test its own scratch directory on disk, tied to the object's lifetime: the
// constructor creates it and the destructor deletes it with whatever the test put inside. The
// helpers take names relative to that directory and turn them into full paths through File, so
// tests never build paths themselves. Create and open failures are not reported; they show up
// later as missing or empty content.
class TempFolder {
public:
    TempFolder() {
        char base[MAX_PATH];
        GetTempPathA(sizeof(base), base);
        static int counter = 0;
        // The process id keeps parallel test programs apart and the counter separates objects
        // within one process. GetTempPathA ends its result with a backslash, so none is added
        // here.
        path_ = std::string(base) + "wendmere-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(++counter);
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~TempFolder() { Remove(path_); }

    const std::string &Path() const { return path_; }
    std::string File(const std::string &name) const { return path_ + "\\" + name; }

    void Write(const std::string &name, const std::string &bytes) const {
        // Binary mode keeps the bytes exact: in text mode Windows would turn each \n into \r\n.
        FILE *file = fopen(File(name).c_str(), "wb");
        if (file) {
            fwrite(bytes.data(), 1, bytes.size(), file);
            fclose(file);
        }
    }
    void MakeFolder(const std::string &name) const {
        CreateDirectoryA(File(name).c_str(), nullptr);
    }
    // A file that cannot be opened gives an empty string, just as an empty file does.
    std::string Read(const std::string &name) const {
        std::string bytes;
        FILE *file = fopen(File(name).c_str(), "rb");
        if (file) {
            char buffer[256];
            size_t n;
            while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0) {
                bytes.append(buffer, n);
            }
            fclose(file);
        }
        return bytes;
    }

private:
    // Works depth first, because RemoveDirectoryA only removes an empty directory. The recursion
    // follows subfolders to whatever depth they go.
    static void Remove(const std::string &folder) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::string name = found.cFileName;
                // Following these two entries would recurse into the same folder again or climb
                // into its parent.
                if (name == "." || name == "..") {
                    continue;
                }
                std::string full = folder + "\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    Remove(full);
                } else {
                    DeleteFileA(full.c_str());
                }
            } while (FindNextFileA(search, &found));
            // The search handle must be closed before the folder is removed, since an open one can
            // keep the directory in place.
            FindClose(search);
        }
        RemoveDirectoryA(folder.c_str());
    }

    std::string path_;
};
