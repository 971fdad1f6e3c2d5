// Starts a program with the rest of its command line, waits for it and exits
// with the program's own Windows exit code. The end-to-end scripts start the
// saver through it: the code then comes from the process itself, not from
// how Wine's loader ended (a loader killed while tearing down its threads
// reports a signal even after a clean exit).
//
//   RunSaver PROGRAM [ARGS...]
#include <windows.h>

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
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(argv[1], &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        fprintf(stderr, "RunSaver: cannot start %s (%lu)\n", argv[1],
                static_cast<unsigned long>(GetLastError()));
        return 126;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}
