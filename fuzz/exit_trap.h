// Runs code that ends the process on bad input (exit) again and again in one fuzz target: while a
// run is trapped, exit() jumps back to Trapped, and whatever the run left allocated with malloc or
// open with fopen is released afterwards, as the end of a process would. The target is linked with
// -Wl,--wrap= for exit, malloc, realloc, free, strndup, fopen and fclose; only calls
// from the target's own objects are seen, not those made inside the C library.
#ifndef ATT_EXIT_TRAP_H
#define ATT_EXIT_TRAP_H

#include <csetjmp>

extern std::jmp_buf *exit_trap;
extern int exit_status;

void BeginTrappedRun();
void EndTrappedRun();  // frees and closes what the run left behind

// Runs f(); returns its exit status if it called exit, or -1 if it returned.
template <typename F>
int Trapped(F f)
{
    std::jmp_buf here;
    volatile int status = -1;  // set after setjmp returns a second time
    BeginTrappedRun();
    exit_trap = &here;
    if (setjmp(here) == 0)
        f();
    else
        status = exit_status;
    exit_trap = nullptr;
    EndTrappedRun();
    return status;
}

#endif
