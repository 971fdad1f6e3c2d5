// Test cases that fail in the ways a runner can mistake for a pass or a
// skip, for the harness's end-to-end check (tests/e2e/wine_harness.sh). Run
// one at a time under tools/wine.sh and ctest, each must show as failed,
// except RealSkip (skipped) and Passes (passed).
//
// A case that a second run would pass looks for its mark in the folder that
// WENDMERE_FAULT_MARKS names (a Windows path): when it finds it, it prints
// "ran before" and passes; otherwise it writes the mark and fails. So a runner
// that runs it again shows as a pass.
#include "BreakStack.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// True when this case ran before: its mark exists (else it is written now).
bool RanBefore(const char *name) {
    const char *folder = std::getenv("WENDMERE_FAULT_MARKS");
    if (folder == nullptr)
        return false;
    const std::string path = std::string(folder) + "\\" + name;
    if (FILE *seen = std::fopen(path.c_str(), "rb")) {
        std::fclose(seen);
        std::printf("HarnessFaults: %s ran before\n", name);
        return true;
    }
    if (FILE *mark = std::fopen(path.c_str(), "wb"))
        std::fclose(mark);
    return false;
}

void NullWrite() {
    std::fflush(stdout);
    *static_cast<volatile int *>(nullptr) = 1;
}

// What a crash of one thread while another breaks its stack leaves: Wine's
// line for the unhandled exception, then an end by SIGSEGV.
void CrashLineThenBrokenStack() {
    std::fprintf(stderr, "wine: Unhandled page fault on write access to 00000000 at address "
                         "0040150B (thread 0024), starting debugger...\n");
    std::fflush(stderr);
    BreakStack();
}

class SetUpFails : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(false) << "the suite's set-up fails"; }
};

TEST_F(SetUpFails, First) {}
TEST_F(SetUpFails, Second) {}

TEST(SkipThenCrash, NullWriteAtExit) {
    std::atexit(NullWrite);
    GTEST_SKIP() << "skipped, then the program crashes as it ends";
}

TEST(SkipThenCrash, BrokenStackAtExit) {
    std::atexit(BreakStack);
    GTEST_SKIP() << "skipped, then the program's stack breaks as it ends";
}

TEST(Messages, FailureNamesASkip) {
    EXPECT_TRUE(false) << "[  SKIPPED ] is only a message";
}

// The ways a test can end its own process with status 0.
enum class Ending { StdExit, UnderscoreExit, ExitProcess, TerminateProcess };

class EndsItself : public testing::TestWithParam<Ending> {};

TEST_P(EndsItself, WithStatusZero) {
    std::fflush(stdout);
    switch (GetParam()) {
    case Ending::StdExit:
        std::exit(0);
    case Ending::UnderscoreExit:
        _exit(0);
    case Ending::ExitProcess:
        ::ExitProcess(0);
    case Ending::TerminateProcess:
        ::TerminateProcess(GetCurrentProcess(), 0);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, EndsItself,
                         testing::Values(Ending::StdExit, Ending::UnderscoreExit,
                                         Ending::ExitProcess, Ending::TerminateProcess));

class TearDownFails : public testing::Test {
protected:
    static void TearDownTestSuite() {
        if (RanBefore("teardown"))
            return;
        ADD_FAILURE() << "the suite's tear-down fails";
        std::atexit(BreakStack);
    }
};

TEST_F(TearDownFails, CasePasses) {}

// Fails as the whole program's environment ends, when its case is chosen.
class FailingEnvironment : public testing::Environment {
public:
    void TearDown() override {
        if (GTEST_FLAG_GET(filter).rfind("EnvironmentFails.", 0) != 0 || RanBefore("environment"))
            return;
        ADD_FAILURE() << "the environment's tear-down fails";
        std::atexit(BreakStack);
    }
};

const testing::Environment *const kEnvironment =
    testing::AddGlobalTestEnvironment(new FailingEnvironment);

TEST(EnvironmentFails, CasePasses) {}

TEST(CrashLineThenSignal, AtExit) {
    if (!RanBefore("crash-line"))
        std::atexit(CrashLineThenBrokenStack);
}

TEST(RealSkip, Skips) {
    GTEST_SKIP() << "skipped on purpose";
}

TEST(Passes, Passes) {
    SUCCEED();
}

} // namespace
