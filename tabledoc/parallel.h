#pragma once
// Runs fn(0) .. fn(n-1) on up to WorkerCount() threads (the calling thread
// included) and returns when every call has finished. The first
// exception, in index order, is rethrown after all threads have joined.

#include "toolkit/cpus.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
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

} // namespace orvo
