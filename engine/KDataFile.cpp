// Data-file reader over the C library's FILE, asking the archive list first.
#include "KDataFile.h"

#include <cctype>
#include <cstring>

#include "KArchiveList.h"

char g_dataFilePath[K_MAX_PATH];
char g_dataFileName[K_MAX_PATH];

namespace {

// Copies at most K_MAX_PATH - 1 bytes and always terminates.
void CopyPath(char *destination, const char *source) {
    size_t length = strnlen(source, K_MAX_PATH - 1);
    memcpy(destination, source, length);
    destination[length] = 0;
}

} // namespace

KDataFile::KDataFile() : file(nullptr), fromArchive(false), mode(0), base(0), size(0) {}

KDataFile::~KDataFile() {
    Close();
}

int KDataFile::OpenFromArchive(const char *, KDataFile *) {
    return K_DATAFILE_BAD_STATE;
}

int KDataFile::Open(const char *path, int openMode) {
    CopyPath(g_dataFilePath, path);
    CopyPath(g_dataFileName, path);
    // A path that does not fit the buffers would open a different, cut name.
    bool tooLong = strnlen(path, K_MAX_PATH) >= (size_t)K_MAX_PATH;

    // Archives know their members by the path below the program's folder.
    char folder[K_MAX_PATH];
    CopyPath(folder, KSystem::GetAppDirectory());
    for (char *c = folder; *c; ++c)
        *c = (char)tolower((unsigned char)*c);
    size_t folderLength = strlen(folder);
    if (strncmp(g_dataFilePath, folder, folderLength) == 0) {
        const char *rest = g_dataFilePath + folderLength;
        if (*rest)
            ++rest; // the separator, when there is one
        memmove(g_dataFileName, rest, strlen(rest) + 1);
    }

    if (mode != 0)
        return K_DATAFILE_BAD_STATE;
    if (openMode != K_DATAFILE_MODE_READ)
        return K_DATAFILE_BAD_ARGUMENT;
    if (tooLong)
        return K_DATAFILE_OPEN_FAILED;

    for (KListNode *node = g_archives.next; node && node != &g_archives; node = node->next) {
        // Only data files are linked into the archive list (AddArchive).
        if (static_cast<KDataFile *>(node)->OpenFromArchive(g_dataFileName, this) == K_DATAFILE_OK)
            return K_DATAFILE_OK;
    }

    file = fopen(g_dataFilePath, "rb");
    if (!file)
        return K_DATAFILE_OPEN_FAILED;
    mode = K_DATAFILE_MODE_READ;
    base = 0;
    size = 0;
    return K_DATAFILE_OK;
}

void KDataFile::Close() {
    if (mode == 0)
        return;
    if (!fromArchive && file)
        fclose(file);
    file = nullptr;
    fromArchive = false;
    mode = 0;
    base = 0;
    size = 0;
}

int KDataFile::Seek(int origin, int offset) {
    if (mode != K_DATAFILE_MODE_READ)
        return K_DATAFILE_BAD_STATE;
    switch (origin) {
    case 0:
        fseek(file, base + offset, SEEK_SET);
        break;
    case 1:
        fseek(file, offset, SEEK_CUR);
        break;
    case 2:
        if (size == 0)
            fseek(file, offset, SEEK_END);
        else
            fseek(file, base + size - offset, SEEK_SET);
        break;
    default:
        return K_DATAFILE_BAD_ARGUMENT;
    }
    return K_DATAFILE_OK;
}

int KDataFile::Tell(int *position) {
    if (mode != K_DATAFILE_MODE_READ)
        return K_DATAFILE_BAD_STATE;
    *position = (int)(ftell(file) - base);
    return K_DATAFILE_OK;
}

int KDataFile::Read(void *buffer, int count) {
    if (mode == 0)
        return K_DATAFILE_BAD_STATE;
    if (mode != K_DATAFILE_MODE_READ)
        return K_DATAFILE_NOT_READING;
    // A negative count would become a huge byte count and overrun buffer.
    if (count <= 0)
        return K_DATAFILE_READ_FAILED;
    size_t got = fread(buffer, 1, (size_t)count, file);
    return got == (size_t)count ? K_DATAFILE_OK : K_DATAFILE_READ_FAILED;
}
