// The reader every picture file goes through: result codes instead of
// exceptions. Open asks the registered archives first, then the disk.
#pragma once

#include <cstdint>
#include <cstdio>

#include "KListNode.h"
#include "KSystem.h"

enum KDataFileResult {
    K_DATAFILE_OK = 0,
    // Not open for reading (Seek, Tell, Read); already open (Open); not
    // provided (OpenFromArchive).
    K_DATAFILE_BAD_STATE = 100,
    // Open in another mode than reading (Read).
    K_DATAFILE_NOT_READING = 101,
    // Mode other than K_DATAFILE_MODE_READ (Open); origin not 0, 1, 2 (Seek).
    K_DATAFILE_BAD_ARGUMENT = 102,
    // The file cannot be opened.
    K_DATAFILE_OPEN_FAILED = 104,
    // A count of 0 or below, or fewer bytes read than asked (Read).
    K_DATAFILE_READ_FAILED = 106,
};

// The one mode a data file is opened in.
const int K_DATAFILE_MODE_READ = 1000;

// Filled by every Open: the path as passed, and the name asked of the archives.
extern char g_dataFilePath[K_MAX_PATH];
extern char g_dataFileName[K_MAX_PATH];

class KDataFile : public KListNode {
public:
    KDataFile();
    ~KDataFile() override;

    // Asked by Open of every archive: provide the file called name in file
    // (its C file, fromArchive, mode, base and size) and return 0. A plain
    // data file provides nothing and returns K_DATAFILE_BAD_STATE.
    virtual int OpenFromArchive(const char *name, KDataFile *file);

    int Open(const char *path, int mode);
    void Close();
    // origin 0 from this file's start, 1 from the current position, 2 from
    // its end.
    int Seek(int origin, int offset);
    // The current position, counted from this file's start.
    int Tell(int *position);
    // Reads exactly count bytes.
    int Read(void *buffer, int count);

    FILE *file;
    bool fromArchive;
    int32_t mode; // 0 closed, K_DATAFILE_MODE_READ open
    int32_t base; // offset of this file's first byte in the C file
    int32_t size; // length within the C file; 0 when it is the whole C file
};
