// The archive list: a circular list with the head as sentinel.
#include "KArchiveList.h"

#include "KDataFile.h"

KArchiveList g_archives;

KArchiveList::KArchiveList() : count(0) {
    // Linking the empty head to itself lets AddArchive work without an empty case.
    next = this;
    prev = this;
}

KArchiveList::~KArchiveList() {
    while (next && next != this) {
        KListNode *node = next;
        node->prev->next = node->next;
        node->next->prev = node->prev;
        node->next = nullptr;
        node->prev = nullptr;
        --count;
    }
    next = nullptr;
    prev = nullptr;
}

void KArchiveList::AddArchive(KDataFile *archive) {
    // Either link being set counts as already linked, so a duplicate add cannot corrupt the ring.
    if (!archive || archive->next || archive->prev)
        return;
    archive->prev = prev;
    archive->next = this;
    // Must run before prev moves, while prev still names the old last node.
    prev->next = archive;
    prev = archive;
    ++count;
}

void KArchiveList::RemoveArchive(KDataFile *archive) {
    if (!archive || !archive->next || !archive->prev)
        return;
    archive->prev->next = archive->next;
    archive->next->prev = archive->prev;
    // Null links let AddArchive accept the archive again.
    archive->next = nullptr;
    archive->prev = nullptr;
    --count;
}
