#pragma once
// Threads for the builder. The C++ library of mingw-w64's win32 thread model,
// which the Windows build of tevo-build uses, has no std::thread: there the
// same few operations are made of the system's own threads, slim locks and
// condition variables (Windows Vista and later).
#include <chrono>
#include <mutex>

#if defined(_GLIBCXX_HAS_GTHREADS) || !defined(__GLIBCXX__)
#include <condition_variable>
#include <thread>

using BuilderMutex = std::mutex;
using BuilderCondition = std::condition_variable;
using BuilderThread = std::thread;

// False when the system could not start the thread.
inline bool Started(const BuilderThread& thread)
{
    return thread.joinable();
}
#elif defined(_WIN32)
#include <windows.h>

#include <functional>
#include <memory>

class BuilderMutex {
public:
    BuilderMutex() = default;
    BuilderMutex(const BuilderMutex&) = delete;
    BuilderMutex& operator=(const BuilderMutex&) = delete;
    void lock() { AcquireSRWLockExclusive(&lock_); }
    void unlock() { ReleaseSRWLockExclusive(&lock_); }
    PSRWLOCK Native() { return &lock_; }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};

class BuilderCondition {
public:
    BuilderCondition() = default;
    BuilderCondition(const BuilderCondition&) = delete;
    BuilderCondition& operator=(const BuilderCondition&) = delete;
    template <typename Ready> void wait(std::unique_lock<BuilderMutex>& lock, Ready ready)
    {
        while (!ready())
            SleepConditionVariableSRW(&condition_, lock.mutex()->Native(), INFINITE, 0);
    }
    template <typename Rep, typename Period>
    void wait_for(std::unique_lock<BuilderMutex>& lock, std::chrono::duration<Rep, Period> time)
    {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time).count();
        SleepConditionVariableSRW(&condition_, lock.mutex()->Native(), DWORD(ms), 0);
    }
    void notify_one() { WakeConditionVariable(&condition_); }
    void notify_all() { WakeAllConditionVariable(&condition_); }

private:
    CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
};

class BuilderThread {
public:
    template <typename Body>
    explicit BuilderThread(Body&& body)
        : body_(new std::function<void()>(std::forward<Body>(body)))
    {
        handle_ = CreateThread(nullptr, 0, Run, body_.get(), 0, nullptr);
    }
    BuilderThread(BuilderThread&& other) noexcept
        : handle_(other.handle_), body_(std::move(other.body_))
    {
        other.handle_ = nullptr;
    }
    BuilderThread& operator=(BuilderThread&&) = delete;
    ~BuilderThread() { join(); }

    void join()
    {
        if (!handle_)
            return;
        WaitForSingleObject(handle_, INFINITE);
        CloseHandle(handle_);
        handle_ = nullptr;
    }
    bool Started() const { return handle_ != nullptr; }
    static unsigned hardware_concurrency()
    {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return unsigned(info.dwNumberOfProcessors);
    }

private:
    static DWORD WINAPI Run(void* body)
    {
        (*static_cast<std::function<void()>*>(body))();
        return 0;
    }
    HANDLE handle_ = nullptr;
    std::unique_ptr<std::function<void()>> body_;  // stays in place when the thread object moves
};

inline bool Started(const BuilderThread& thread)
{
    return thread.Started();
}
#else
#error "the builder needs std::thread or the Windows API for its threads"
#endif

#include <vector>

// Runs f(0) to f(parts - 1), each on a thread of its own where one starts;
// a part whose thread does not start runs on this one.
template <typename F> void InParts(unsigned parts, F f)
{
    std::vector<BuilderThread> threads;
    std::vector<unsigned> notStarted;
    for (unsigned part = 1; part < parts; ++part) {
        BuilderThread worker([&f, part] { f(part); });
        if (Started(worker))
            threads.push_back(std::move(worker));
        else
            notStarted.push_back(part);
    }
    f(0);
    for (unsigned part : notStarted)
        f(part);
    for (BuilderThread& t : threads)
        t.join();
}

