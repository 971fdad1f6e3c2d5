// Picture files read through KDataFile into the imaging kit, a piece at a
// time, never past the length the file had when it was opened.
#include "KPictureFile.h"

#include <new>

#include "KDataFile.h"
#include "KImage.h"

namespace {

class DataFileReader : public KImage::Reader {
public:
    DataFileReader(KDataFile *file, int length) : file_(file), left_(static_cast<size_t>(length)) {}

    size_t Read(void *buffer, size_t count) override {
        if (count > left_)
            count = left_;
        // KDataFile reads exactly what it is asked, or reports a failure
        // without a count: a file that shrank or failed ends there.
        if (count == 0 || file_->Read(buffer, static_cast<int>(count)) != K_DATAFILE_OK) {
            left_ = 0;
            return 0;
        }
        left_ -= count;
        return count;
    }

private:
    KDataFile *file_;
    size_t left_;
};

} // namespace

KImage *KPictureFile::Decode(const char *path, int format) {
    if (!path || format == K_IMAGE_NONE)
        return nullptr;
    KDataFile data;
    if (data.Open(path, K_DATAFILE_MODE_READ) != K_DATAFILE_OK)
        return nullptr;
    // A length past what Tell can give (2 GiB) reads as none.
    int length = 0;
    data.Seek(2, 0);
    if (data.Tell(&length) != K_DATAFILE_OK || length <= 0)
        return nullptr;
    data.Seek(0, 0);
    DataFileReader reader(&data, length);
    return new (std::nothrow) KImage(reader, static_cast<uint64_t>(length), format);
}
