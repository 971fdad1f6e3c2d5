// Starts a program with the rest of its command line, waits for it and exits
// with the program's own Windows exit code. The end-to-end scripts start the
// saver through it: the code then comes from the process itself, not from
// how Wine's loader ended (a loader killed while tearing down its threads
// reports a signal even after a clean exit).
//
// A process that Wine ends by a signal (a broken stack) or that is killed
// reports exit code 0 like a clean end, so the program is run as a debuggee
// with a breakpoint where a process asks to end (RtlExitUserProcess): only
// an end through it counts as the program's own. Otherwise RunSaver names
// what happened and returns the exception code that ended it, or
// kEndedUnasked.
//
//   RunSaver PROGRAM [ARGS...]
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

const int kEndedUnasked = 121;
const int kCannotStart = 126;

// Copies of the program's debug output, at most this long each.
const DWORD kMaxDebugString = 4096;

bool WriteByte(HANDLE process, void *address, BYTE value) {
    DWORD oldProtect = 0;
    if (!VirtualProtectEx(process, address, 1, PAGE_EXECUTE_READWRITE, &oldProtect))
        return false;
    SIZE_T written = 0;
    const bool ok = WriteProcessMemory(process, address, &value, 1, &written) && written == 1;
    VirtualProtectEx(process, address, 1, oldProtect, &oldProtect);
    FlushInstructionCache(process, address, 1);
    return ok;
}

void PrintDebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO &info) {
    if (info.fUnicode || info.nDebugStringLength == 0)
        return;
    std::string text(info.nDebugStringLength < kMaxDebugString ? info.nDebugStringLength
                                                               : kMaxDebugString,
                     '\0');
    SIZE_T read = 0;
    if (ReadProcessMemory(process, info.lpDebugStringData, &text[0], text.size(), &read)) {
        text.resize(read);
        fprintf(stderr, "%s", text.c_str());
    }
}

} // namespace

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
    // ntdll sits at the same address in every process of a session.
    void *exitEntry = reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlExitUserProcess"));
    if (exitEntry == nullptr) {
        fprintf(stderr, "RunSaver: no RtlExitUserProcess in ntdll\n");
        return kCannotStart;
    }
    BYTE original = *static_cast<BYTE *>(exitEntry);

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(argv[1], &commandLine[0], nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS,
                        nullptr, nullptr, &startup, &process)) {
        fprintf(stderr, "RunSaver: cannot start %ls (%lu)\n", argv[1],
                static_cast<unsigned long>(GetLastError()));
        return kCannotStart;
    }

    bool armed = false;
    bool askedToEnd = false;
    DWORD exception = 0;
    DWORD code = 1;
    for (;;) {
        DEBUG_EVENT event;
        if (!WaitForDebugEvent(&event, INFINITE)) {
            fprintf(stderr, "RunSaver: lost %ls (%lu)\n", argv[1],
                    static_cast<unsigned long>(GetLastError()));
            TerminateProcess(process.hProcess, kEndedUnasked);
            return kEndedUnasked;
        }
        DWORD answer = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            if (event.u.CreateProcessInfo.hFile != nullptr)
                CloseHandle(event.u.CreateProcessInfo.hFile);
            armed = WriteByte(process.hProcess, exitEntry, 0xCC);
            if (!armed) {
                fprintf(stderr, "RunSaver: cannot watch %ls for its end (%lu)\n", argv[1],
                        static_cast<unsigned long>(GetLastError()));
                TerminateProcess(process.hProcess, kCannotStart);
            }
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile != nullptr)
                CloseHandle(event.u.LoadDll.hFile);
            break;
        case OUTPUT_DEBUG_STRING_EVENT:
            PrintDebugString(process.hProcess, event.u.DebugString);
            break;
        case EXCEPTION_DEBUG_EVENT: {
            const EXCEPTION_RECORD &record = event.u.Exception.ExceptionRecord;
            if (record.ExceptionCode == EXCEPTION_BREAKPOINT && armed &&
                record.ExceptionAddress == exitEntry) {
                // The program asks to end: put the entry back and let it run
                // from the entry's first instruction.
                askedToEnd = true;
                armed = false;
                WriteByte(process.hProcess, exitEntry, original);
                HANDLE thread =
                    OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, event.dwThreadId);
                CONTEXT context = {};
                context.ContextFlags = CONTEXT_CONTROL;
                if (thread != nullptr && GetThreadContext(thread, &context)) {
#if defined(_WIN64)
                    context.Rip = reinterpret_cast<DWORD64>(exitEntry);
#else
                    context.Eip = reinterpret_cast<DWORD>(exitEntry);
#endif
                    SetThreadContext(thread, &context);
                }
                if (thread != nullptr)
                    CloseHandle(thread);
            } else if (record.ExceptionCode == EXCEPTION_BREAKPOINT &&
                       event.u.Exception.dwFirstChance) {
                // The loader's breakpoint for a debugger, or the program's own.
            } else if (event.u.Exception.dwFirstChance) {
                answer = DBG_EXCEPTION_NOT_HANDLED; // its own handlers come first
            } else {
                exception = record.ExceptionCode;
                answer = DBG_EXCEPTION_NOT_HANDLED;
            }
            break;
        }
        case EXIT_PROCESS_DEBUG_EVENT:
            code = event.u.ExitProcess.dwExitCode;
            break;
        default:
            break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, answer);
        if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT)
            break;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    if (exception != 0) {
        fprintf(stderr, "RunSaver: %ls ended by exception 0x%08lx\n", argv[1],
                static_cast<unsigned long>(exception));
        // Exit statuses keep 8 bits: never let an exception end read as 0.
        return (exception & 0xff) != 0 ? static_cast<int>(exception) : kEndedUnasked;
    }
    if (!askedToEnd) {
        fprintf(stderr,
                "RunSaver: %ls ended without asking to (killed, or ended by Wine; exit code "
                "%lu)\n",
                argv[1], static_cast<unsigned long>(code));
        return kEndedUnasked;
    }
    return static_cast<int>(code);
}
