// Helper for the harness's end-to-end check: prints its arguments one per line
// on stdout, "to stderr" on stderr, and exits with the code given as the first
// argument (0 when none).
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        std::printf("arg%d=%s\n", i, argv[i]);
    }
    std::fprintf(stderr, "to stderr\n");
    return argc > 1 ? std::atoi(argv[1]) : 0;
}
