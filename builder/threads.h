#pragma once
// Threads for the builder. The C++ library of mingw-w64's win32 thread model,
// which the Windows build of tevo-build uses, has no std::thread: there the
// builder codes on the calling thread and its locks do nothing.
#include <chrono>
#include <mutex>

#if defined(_GLIBCXX_HAS_GTHREADS) || !defined(__GLIBCXX__)
#include <condition_variable>
#include <thread>

const bool kHaveThreads = true;
using BuilderMutex = std::mutex;
using BuilderCondition = std::condition_variable;
using BuilderThread = std::thread;
#else
const bool kHaveThreads = false;
struct BuilderMutex {
    void lock() {}
    void unlock() {}
};
struct BuilderCondition {
    template <typename Lock, typename Ready> void wait(Lock&, Ready) {}
    template <typename Lock, typename Duration> void wait_for(Lock&, Duration) {}
    void notify_one() {}
    void notify_all() {}
};
struct BuilderThread {  // never started: the thread count is always 1
    template <typename F> explicit BuilderThread(F&&) {}
    void join() {}
    static unsigned hardware_concurrency() { return 1; }
};
#endif
