// The four log files. Nothing in the system writes to them.
#include "KLogFiles.h"

KLogFiles g_logFiles(2);

KLogFiles::KLogFiles(int mode)
    : infosOn(false), infos(nullptr), errorsOn(true), errors(nullptr), fatalsOn(true),
      fatals(nullptr), debugOn(true), debug(nullptr), mode(mode) {
    // In any mode but 1 the four pointers stay null, even where the matching flag is true.
    if (mode != 1)
        return;
    // "wt" empties a log that already exists; a failed open leaves null, which the destructor
    // skips.
    infos = fopen("infos.log", "wt");
    errors = fopen("errors.log", "wt");
    fatals = fopen("fatals.log", "wt");
    debug = fopen("debug.log", "wt");
}

KLogFiles::~KLogFiles() {
    if (mode != 1)
        return;
    FILE *files[] = {infos, errors, fatals, debug};
    for (FILE *f : files)
        if (f)
            fclose(f);
}
