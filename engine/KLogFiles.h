// A set of four log files. Mode 1 opens them in the current directory; the
// system's one instance uses mode 2, which opens none.
#pragma once

#include <cstdint>
#include <cstdio>

class KLogFiles {
public:
    explicit KLogFiles(int mode);
    ~KLogFiles();

    bool infosOn;
    FILE *infos;
    bool errorsOn;
    FILE *errors;
    bool fatalsOn;
    FILE *fatals;
    bool debugOn;
    FILE *debug;
    int32_t mode;
};

extern KLogFiles g_logFiles;
