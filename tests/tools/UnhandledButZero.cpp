// Helper for the harness's end-to-end check: what a crashed program now and
// then looks like under load. Wine prints its line for an unhandled
// exception and starts its debugger, and about one such run in a hundred
// then ends with status 0. This program prints that line the same way and
// exits 0, so a runner that trusts the status reports a crash as a pass.
#include <cstdio>

int main() {
    std::fprintf(stderr, "wine: Unhandled page fault on read access to 00000000 at address "
                         "0041C9DF (thread 0478), starting debugger...\n");
    return 0;
}
