// The one reader of picture files from the disk for both renderers: the
// file goes through KDataFile to the imaging kit a piece at a time, and the
// kit checks its length and header against its limits before reading on, so
// a file far larger than its picture, or one whose header declares a picture
// past the limits, costs neither the memory nor the reading of its length.
#pragma once

class KImage;

class KPictureFile {
public:
    // Decodes the file at path as that kit format. Null when the file cannot
    // be opened, its length cannot be read or is 0, or format is none; a file
    // the kit refuses or cannot read gives an image of 0 x 0. The caller
    // deletes the image.
    static KImage *Decode(const char *path, int format);
};
