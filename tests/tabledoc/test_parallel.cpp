/*
 * Tests SerialWorker: jobs given to Start run one at a time in order, Wait(n) returns once at most
 * n jobs remain, and the first exception reaches a single Wait while the jobs after it are
 * dropped.
 */
#include "tabledoc/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace orvo;

TEST(SerialWorker, RunsJobsInOrderAndWaitsForThePendingCount)
{
    std::vector<int> order(5, -1);
    std::atomic<int> ran{0};
    std::atomic<bool> release{false};
    SerialWorker w;
    // This job spins until release is set, so the other four queue behind it; the order vector
    // then shows they ran in turn.
    w.Start([&] {
        while (!release)
            std::this_thread::yield();
        order[size_t(ran++)] = 0;
    });
    for (int k = 1; k < 5; ++k)
        w.Start([&order, &ran, k] { order[size_t(ran++)] = k; });
    release = true;
    w.Wait(2);   // at most two left: the first three ran
    EXPECT_GE(ran, 3);
    w.Wait();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(SerialWorker, FirstFailureIsRethrownOnceAndLaterJobsAreDropped)
{
    std::vector<int> done;
    SerialWorker w;
    w.Start([&] { done.push_back(1); });
    w.Start([] { throw std::runtime_error("first"); });
    w.Start([] { throw std::runtime_error("second"); });
    w.Start([&] { done.push_back(4); });
    try {
        w.Wait();
        FAIL() << "no failure passed on";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "first");
    }
    EXPECT_EQ(done, std::vector<int>{1});
    EXPECT_NO_THROW(w.Wait());   // passed on once
}
