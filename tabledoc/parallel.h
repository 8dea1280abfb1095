#pragma once
// The threads of the core: ParallelFor runs fn(0) .. fn(n-1) on up to
// WorkerCount() threads (the calling thread included) and returns when every
// call has finished; the first exception, in index order, is rethrown after
// all threads have joined. SerialWorker runs jobs in order beside the caller.

#include "toolkit/cpus.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace orvo {

// The CPUs the process may use (its affinity set), not those of the machine.
inline unsigned WorkerCount()
{
    return UsableCpuCount();
}

// The same on at most maxThreads threads (at least one).
template <class F>
void ParallelFor(size_t n, F &&fn, size_t maxThreads)
{
    if (n == 0)
        return;
    std::vector<std::exception_ptr> errors(n);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t k; (k = next.fetch_add(1)) < n;) {
            try {
                fn(k);
            } catch (...) {
                errors[k] = std::current_exception();
            }
        }
    };
    const size_t threads = std::max<size_t>(1, std::min<size_t>({n, WorkerCount(), maxThreads}));
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (size_t t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(work);
        } catch (...) {
            break;   // no more threads: the ones running share the rest
        }
    }
    work();
    for (auto &t : pool)
        t.join();
    for (auto &e : errors)
        if (e)
            std::rethrow_exception(e);
}

template <class F>
void ParallelFor(size_t n, F &&fn)
{
    ParallelFor(n, std::forward<F>(fn), WorkerCount());
}

// Runs jobs one after another, in the order they are given, on a thread of
// its own while the caller goes on (a load interns one batch while it reads
// the next). Wait returns when at most `pending` jobs are queued or running
// and rethrows the first failure; the jobs queued after a failure are
// dropped. The thread ends with the object, after the job it is running:
// jobs not yet started are dropped.
class SerialWorker {
public:
    ~SerialWorker()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStop = true;
        }
        mWake.notify_all();
        if (mThread.joinable())
            mThread.join();
    }
    void Start(std::function<void()> work)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mJobs.push_back(std::move(work));
            ++mPending;
        }
        if (!mThread.joinable())
            mThread = std::thread([this] { run(); });
        mWake.notify_all();
    }
    void Wait(size_t pending = 0)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mDone.wait(lock, [&] { return mPending <= pending; });
        if (mError)
            std::rethrow_exception(std::exchange(mError, nullptr));
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            mWake.wait(lock, [&] { return mStop || !mJobs.empty(); });
            if (mStop)
                return;
            std::function<void()> job = std::move(mJobs.front());
            mJobs.pop_front();
            if (!mFailed) {
                lock.unlock();
                std::exception_ptr error;
                try {
                    job();
                } catch (...) {
                    error = std::current_exception();
                }
                lock.lock();
                if (error) {
                    mError = error;
                    mFailed = true;
                }
            }
            --mPending;
            mDone.notify_all();
        }
    }

    std::mutex mMutex;
    std::condition_variable mWake, mDone;
    std::deque<std::function<void()>> mJobs;
    size_t mPending = 0;
    bool mStop = false, mFailed = false;
    std::exception_ptr mError;
    std::thread mThread;
};

}   // namespace orvo
