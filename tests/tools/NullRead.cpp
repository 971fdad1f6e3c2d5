// Helper for the harness's end-to-end check: a program that crashes the
// ordinary way, reading through a null pointer on a sound stack, so that
// the crash is a Windows exception (access violation, 0xc0000005).
#include <cstdio>

int main() {
    std::printf("NullRead: reading address 0\n");
    std::fflush(stdout);
    volatile int *nowhere = nullptr;
    return *nowhere;
}
