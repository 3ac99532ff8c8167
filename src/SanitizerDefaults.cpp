// The sanitizer build's defaults, compiled into every program of that build: the program, its
// tools, the tests and the benchmarks, however they are started. Options given in ASAN_OPTIONS
// or LSAN_OPTIONS come after these and win. The build adds this file to its programs only when
// it builds with the sanitizers (ZV_SANITIZE), or with the thread checker (ZV_TSAN).

// The runtime watches __tls_get_addr to learn each thread's block of a library's thread-local
// storage, so that the leak check at exit scans it. For a library loaded at run time (the JPEG
// library that QImage loads for the banner and the splash picture) glibc allocates that block
// with malloc; where the allocation lands 16 bytes past a page boundary, the runtime takes the
// allocator's own header before it for glibc's and records a bogus range (seen: 0xdb0 to
// 0x800001eb2). The leak check then reads from that range's start and its tracer dies of a
// segmentation fault, failing a program that leaked nothing. Where the block lands depends on
// every allocation before it, so any run could meet it. Nothing else on that path is wrong: the
// runtime is told not to watch those blocks; leaks anywhere else are still reported.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

// Under a real X server Qt's D-Bus thread leaves one read buffer of libdbus behind at exit, in
// every Qt program, however it ends. Every other leak is still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

// The thread checker sees the locks and atomics of code built with it, and of the C library; Qt
// is not built with it, and its own locks (futexes) and reference counts are invisible to it.
// Calls that Qt makes to the C library (its containers' memmove, malloc and free) are not
// checked, since their order is kept by those invisible locks; the code built here is checked
// whole, also where it calls into Qt. A report fails the test that ran it (the checker's exit code).
// The tests act as another user in a child they fork, which starts threads of its own there (a
// copy's system threads): the checker then goes on in the child, where by default it ends it.
#ifdef ZV_TSAN
extern "C" const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1 second_deadlock_stack=1 die_after_fork=0";
}
#endif
