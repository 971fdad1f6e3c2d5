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

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: RunSaver PROGRAM [ARGS...]\n");
        return 2;
    }
    std::string commandLine = std::string("\"") + argv[1] + "\"";
    for (int i = 2; i < argc; i++) {
        commandLine += std::string(" ") + argv[i];
    }
    WatchedProcess program("RunSaver");
    if (!program.Start(argv[1], commandLine))
        return WatchedProcess::kCannotStart;
    WaitForSingleObject(program.Ended(), INFINITE);
    return program.Result();
}
