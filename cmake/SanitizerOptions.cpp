// Built into every program of a sanitizer build, the application and the tests: the options hold
// however they are started (ctest, by hand, under a debugger), and an ASAN_OPTIONS or
// UBSAN_OPTIONS of the caller's still adds to them. A finding aborts the program, so that its
// status (SIGABRT) is never one the program ends with of its own accord, as 1 after a lost display.

extern "C" const char* __asan_default_options()
{
    return "halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1";
}

extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:abort_on_error=1:print_stacktrace=1";
}

extern "C" const char* __tsan_default_options()
{
    return "halt_on_error=1:abort_on_error=1:second_deadlock_stack=1";
}
