// The process-wide list of data archives that KDataFile::Open asks before the
// disk: a circular list whose head stands for its end. The system itself
// registers no archive.
#pragma once

#include <cstdint>

#include "KListNode.h"

class KDataFile;

class KArchiveList : public KListNode {
public:
    KArchiveList();
    // Unlinks every archive (without deleting it).
    ~KArchiveList() override;

    // Links an archive in at the end of the list; one already linked is left
    // where it is.
    void AddArchive(KDataFile *archive);
    // Takes an archive out of the list; one not linked is left alone.
    void RemoveArchive(KDataFile *archive);

    int32_t count;
};

extern KArchiveList g_archives;
