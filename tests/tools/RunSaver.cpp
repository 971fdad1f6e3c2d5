// Starts a program with the rest of its command line, waits for it and exits
// with the program's own Windows exit code. The end-to-end scripts start the
// saver through it: the code then comes from the process itself, not from
// how Wine's loader ended (a loader killed while tearing down its threads
// reports a signal even after a clean exit).
//
// The program is watched for its end (WatchedProcess.h): one that did not
// end by asking to returns the exception code that ended it, or 121 (killed,
// or ended by Wine); one that cannot be started, 126.
//
//   RunSaver PROGRAM [ARGS...]
#include "WatchedProcess.h"

#include <cstdio>
#include <string>

int main() {
    // The wide command line: a program in a folder named outside the ANSI
    // code page is started by its own name.
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 2) {
        fprintf(stderr, "usage: RunSaver PROGRAM [ARGS...]\n");
        return 2;
    }
    std::wstring commandLine = std::wstring(L"\"") + argv[1] + L"\"";
    for (int i = 2; i < argc; i++) {
        commandLine += std::wstring(L" ") + argv[i];
    }
    WatchedProcess program("RunSaver");
    if (!program.Start(argv[1], commandLine))
        return WatchedProcess::kCannotStart;
    WaitForSingleObject(program.Ended(), INFINITE);
    return program.Result();
}
