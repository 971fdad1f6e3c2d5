// Helper for the harness's end-to-end check: a program that is killed in the
// middle of its work. The first run writes MARK, then works (waits) until
// the script kills it, or exits 3 after a minute; a run that finds MARK
// exits 0, so a runner that runs a killed program again shows as a pass.
//
//   KilledHalfway MARK
#include <windows.h>

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: KilledHalfway MARK\n");
        return 2;
    }
    if (FILE *seen = std::fopen(argv[1], "rb")) {
        std::fclose(seen);
        std::printf("KilledHalfway: ran before\n");
        return 0;
    }
    std::printf("KilledHalfway: working\n");
    std::fflush(stdout);
    // The mark last: once the script sees it, this program is in its work.
    FILE *mark = std::fopen(argv[1], "wb");
    if (mark == nullptr) {
        std::fprintf(stderr, "KilledHalfway: cannot write %s\n", argv[1]);
        return 2;
    }
    std::fclose(mark);
    Sleep(60000);
    std::fprintf(stderr, "KilledHalfway: nobody killed it\n");
    return 3;
}
