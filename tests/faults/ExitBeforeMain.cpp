// A test program that ends with status 0 before main, so it lists no test
// (for the harness's end-to-end check): a runner must fail it, not find an
// empty program.
#include <windows.h>

#include <gtest/gtest.h>

namespace {

struct EndsAtStart {
    EndsAtStart() { ExitProcess(0); }
} endsAtStart;

TEST(ExitBeforeMain, NeverListed) {}

} // namespace
