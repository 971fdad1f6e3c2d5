// Ends the process as a broken stack does: Wine ends it by SIGSEGV, since no
// Windows exception can be raised with the stack pointer at 0, so no crash
// line is printed and the process may read as having ended cleanly. The
// harness checks use it to show that such an end is never taken for a pass.
#pragma once

#include <cstdio>

[[noreturn]] inline void BreakStack() {
    std::fflush(stdout);
#if defined(__x86_64__)
    asm volatile("xorq %%rsp, %%rsp\n\tmovq (%%rsp), %%rax" ::: "memory", "rax");
#else
    asm volatile("xorl %%esp, %%esp\n\tmovl (%%esp), %%eax" ::: "memory", "eax");
#endif
    __builtin_unreachable();
}
