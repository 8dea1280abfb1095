#include "toolkit/cpus.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <thread>
#include <vector>

using namespace orvo;

namespace {

// The CPUs this thread may run on now.
std::vector<int> allowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set))
                cpus.push_back(c);
    return cpus;
}

// UsableCpuCount() on a thread held to the first `n` of the allowed CPUs
// (the affinity of a thread of its own: the test process keeps its own).
unsigned countHeldTo(size_t n)
{
    unsigned count = 0;
    std::thread t([&] {
        const std::vector<int> cpus = allowedCpus();
        cpu_set_t set;
        CPU_ZERO(&set);
        for (size_t i = 0; i < n && i < cpus.size(); ++i)
            CPU_SET(cpus[i], &set);
        if (sched_setaffinity(0, sizeof set, &set) == 0)
            count = UsableCpuCount();
    });
    t.join();
    return count;
}

}   // namespace

TEST(UsableCpuCount, FollowsTheAffinitySet)
{
    const std::vector<int> cpus = allowedCpus();
    ASSERT_FALSE(cpus.empty());
    EXPECT_EQ(UsableCpuCount(), cpus.size());
    EXPECT_EQ(countHeldTo(1), 1u);
    if (cpus.size() >= 2) {
        EXPECT_EQ(countHeldTo(2), 2u);
    }
    EXPECT_LE(UsableCpuCount(), std::thread::hardware_concurrency());
}
