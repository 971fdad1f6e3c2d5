// Runs a program and tells its own end from one that Wine or a killer made.
// A process that Wine ends by a signal (a broken stack) or that is killed
// reports exit code 0 like a clean end, so the program is run as a debuggee,
// on a thread of this class's own (so the caller may pump its messages
// meanwhile), with a breakpoint where a process asks to end
// (RtlExitUserProcess): only an end through it counts as the program's own.
// Otherwise Result() names what happened on stderr and is the exception code
// that ended it, or kEndedUnasked. RunSaver and PreviewHost use it.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

class WatchedProcess {
public:
    static const int kEndedUnasked = 121;
    static const int kCannotStart = 126;

    // WHO names the caller in what is printed.
    explicit WatchedProcess(const char *who) : who_(who) {}
    ~WatchedProcess() {
        if (thread_ != nullptr) {
            WaitForSingleObject(thread_, INFINITE);
            CloseHandle(thread_);
        }
        if (process_ != nullptr)
            CloseHandle(process_);
        if (started_ != nullptr)
            CloseHandle(started_);
    }
    WatchedProcess(const WatchedProcess &) = delete;
    WatchedProcess &operator=(const WatchedProcess &) = delete;

    // Starts PROGRAM with COMMAND_LINE (which names the program first); false,
    // with Result() kCannotStart, when it cannot be started and watched. Wide,
    // so that a program in a folder named outside the ANSI code page starts.
    bool Start(const std::wstring &program, const std::wstring &commandLine) {
        program_ = program;
        commandLine_ = commandLine;
        started_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (started_ == nullptr)
            return false;
        thread_ = CreateThread(nullptr, 0, &WatchedProcess::Watch, this, 0, nullptr);
        if (thread_ == nullptr) {
            std::fprintf(stderr, "%s: no thread to watch %ls\n", who_, program_.c_str());
            return false;
        }
        HANDLE both[] = {started_, thread_};
        WaitForMultipleObjects(2, both, FALSE, INFINITE);
        return process_ != nullptr;
    }

    // Signalled once the program has ended and Result() holds how.
    HANDLE Ended() const { return thread_; }
    // The program's process, e.g. to end it; null when it did not start.
    HANDLE Process() const { return process_; }
    int Result() const { return result_; }

private:
    static DWORD WINAPI Watch(void *self) {
        static_cast<WatchedProcess *>(self)->Run();
        return 0;
    }

    // Copies of the program's debug output, at most this long each.
    static const DWORD kMaxDebugString = 4096;

    static bool WriteByte(HANDLE process, void *address, BYTE value) {
        DWORD oldProtect = 0;
        if (!VirtualProtectEx(process, address, 1, PAGE_EXECUTE_READWRITE, &oldProtect))
            return false;
        SIZE_T written = 0;
        const bool ok = WriteProcessMemory(process, address, &value, 1, &written) && written == 1;
        VirtualProtectEx(process, address, 1, oldProtect, &oldProtect);
        FlushInstructionCache(process, address, 1);
        return ok;
    }

    static void PrintDebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO &info) {
        if (info.fUnicode || info.nDebugStringLength == 0)
            return;
        std::string text(info.nDebugStringLength < kMaxDebugString ? info.nDebugStringLength
                                                                   : kMaxDebugString,
                         '\0');
        SIZE_T read = 0;
        if (ReadProcessMemory(process, info.lpDebugStringData, &text[0], text.size(), &read)) {
            text.resize(read);
            std::fprintf(stderr, "%s", text.c_str());
        }
    }

    // On the watching thread: the debugger must be the thread that started
    // the program.
    void Run() {
        const wchar_t *name = program_.c_str();
        // ntdll sits at the same address in every process of a session.
        void *exitEntry = reinterpret_cast<void *>(
            GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlExitUserProcess"));
        if (exitEntry == nullptr) {
            std::fprintf(stderr, "%s: no RtlExitUserProcess in ntdll\n", who_);
            SetEvent(started_);
            return;
        }
        const BYTE original = *static_cast<BYTE *>(exitEntry);
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        if (!CreateProcessW(program_.c_str(), &commandLine_[0], nullptr, nullptr, FALSE,
                            DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr, &startup, &process)) {
            std::fprintf(stderr, "%s: cannot start %ls (%lu)\n", who_, name,
                         static_cast<unsigned long>(GetLastError()));
            SetEvent(started_);
            return;
        }
        CloseHandle(process.hThread);
        process_ = process.hProcess;
        SetEvent(started_);

        bool armed = false;
        bool askedToEnd = false;
        DWORD exception = 0;
        DWORD code = 1;
        for (;;) {
            DEBUG_EVENT event;
            if (!WaitForDebugEvent(&event, INFINITE)) {
                std::fprintf(stderr, "%s: lost %ls (%lu)\n", who_, name,
                             static_cast<unsigned long>(GetLastError()));
                TerminateProcess(process_, kEndedUnasked);
                result_ = kEndedUnasked;
                return;
            }
            DWORD answer = DBG_CONTINUE;
            switch (event.dwDebugEventCode) {
            case CREATE_PROCESS_DEBUG_EVENT:
                if (event.u.CreateProcessInfo.hFile != nullptr)
                    CloseHandle(event.u.CreateProcessInfo.hFile);
                armed = WriteByte(process_, exitEntry, 0xCC);
                if (!armed) {
                    std::fprintf(stderr, "%s: cannot watch %ls for its end (%lu)\n", who_, name,
                                 static_cast<unsigned long>(GetLastError()));
                    TerminateProcess(process_, kCannotStart);
                }
                break;
            case LOAD_DLL_DEBUG_EVENT:
                if (event.u.LoadDll.hFile != nullptr)
                    CloseHandle(event.u.LoadDll.hFile);
                break;
            case OUTPUT_DEBUG_STRING_EVENT:
                PrintDebugString(process_, event.u.DebugString);
                break;
            case EXCEPTION_DEBUG_EVENT: {
                const EXCEPTION_RECORD &record = event.u.Exception.ExceptionRecord;
                if (record.ExceptionCode == EXCEPTION_BREAKPOINT && armed &&
                    record.ExceptionAddress == exitEntry) {
                    // The program asks to end: put the entry back and let it
                    // run from the entry's first instruction.
                    askedToEnd = true;
                    armed = false;
                    WriteByte(process_, exitEntry, original);
                    HANDLE thread = OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE,
                                               event.dwThreadId);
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
        if (exception != 0) {
            std::fprintf(stderr, "%s: %ls ended by exception 0x%08lx\n", who_, name,
                         static_cast<unsigned long>(exception));
            // Exit statuses keep 8 bits: never let an exception end read as 0.
            result_ = (exception & 0xff) != 0 ? static_cast<int>(exception) : kEndedUnasked;
        } else if (!askedToEnd) {
            std::fprintf(stderr,
                         "%s: %ls ended without asking to (killed, or ended by Wine; exit code "
                         "%lu)\n",
                         who_, name, static_cast<unsigned long>(code));
            result_ = kEndedUnasked;
        } else {
            result_ = static_cast<int>(code);
        }
    }

    const char *who_;
    std::wstring program_;
    std::wstring commandLine_;
    HANDLE started_ = nullptr;
    HANDLE thread_ = nullptr;
    HANDLE process_ = nullptr;
    int result_ = kCannotStart;
};
