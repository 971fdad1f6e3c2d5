// Helper for the harness's end-to-end check: a program that Wine itself ends
// by SIGSEGV, because it faults with its stack pointer at 0, where no
// Windows exception can be raised. The first run writes MARK and crashes; a
// run that finds MARK exits 0, so a runner that runs a crashed program again
// shows as a pass. With --report it first writes what a GoogleTest program
// writes when its work is done: the report file GTEST_OUTPUT names, of a run
// that passed; with --failed-report, that of a run in which a test failed.
//
//   BrokenStack MARK [--report|--failed-report]
#include "BreakStack.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv) {
    const bool failed = argc == 3 && std::strcmp(argv[2], "--failed-report") == 0;
    const bool report = failed || (argc == 3 && std::strcmp(argv[2], "--report") == 0);
    if (argc != 2 && !report) {
        std::fprintf(stderr, "usage: BrokenStack MARK [--report|--failed-report]\n");
        return 2;
    }
    if (FILE *seen = std::fopen(argv[1], "rb")) {
        std::fclose(seen);
        std::printf("BrokenStack: ran before\n");
        return 0;
    }
    FILE *mark = std::fopen(argv[1], "wb");
    if (mark == nullptr) {
        std::fprintf(stderr, "BrokenStack: cannot write %s\n", argv[1]);
        return 2;
    }
    std::fclose(mark);
    if (report) {
        const char *output = std::getenv("GTEST_OUTPUT");
        if (output == nullptr || std::strncmp(output, "json:", 5) != 0) {
            std::fprintf(stderr, "BrokenStack: GTEST_OUTPUT names no report file\n");
            return 2;
        }
        FILE *file = std::fopen(output + 5, "wb");
        if (file == nullptr) {
            std::fprintf(stderr, "BrokenStack: cannot write %s\n", output + 5);
            return 2;
        }
        std::fputs(failed ? "{\"tests\": 1, \"failures\": 1, \"errors\": 0}\n"
                          : "{\"tests\": 1, \"failures\": 0, \"errors\": 0}\n",
                   file);
        std::fclose(file);
        std::printf(failed ? "[  FAILED  ] 1 test.\n" : "[  PASSED  ] 1 test.\n");
    }
    std::printf("BrokenStack: breaking the stack\n");
    BreakStack();
}
