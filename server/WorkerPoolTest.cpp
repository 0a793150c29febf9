// The pool that plays reported runs, without a server.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "WorkerPool.hpp"

namespace {

using tolvane::server::WorkerPool;

// Callers held on a gate until it opens.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void wait() {
        std::unique_lock lock(m);
        cv.wait(lock, [this] { return open; });
    }
    void release() {
        {
            std::lock_guard lock(m);
            open = true;
        }
        cv.notify_all();
    }
};

template <class F>
bool eventually(F f) {
    for (int i = 0; i < 2000 && !f(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return f();
}

// Two workers and two places in the queue: two jobs run, two wait, the fifth caller
// is turned away at once; every accepted job runs, never more than two at a time.
TEST(WorkerPool, NoMoreThanItsWorkersAtOnceAndAFullQueueSaysSoAtOnce) {
    WorkerPool pool(2, 2);
    Gate gate;
    std::atomic<int> running{0}, most{0}, ran{0}, accepted{0};
    auto job = [&] {
        const int now = ++running;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        gate.wait();
        --running;
        ++ran;
    };
    std::vector<std::thread> callers;
    auto call = [&] { callers.emplace_back([&] { accepted += pool.run(job); }); };
    call();
    call();
    const bool busy = eventually([&] { return running == 2; });
    call();
    call();
    const bool full = busy && eventually([&] { return pool.waiting() == 2; });
    if (full) {
        EXPECT_FALSE(pool.run([] { ADD_FAILURE() << "a job past the queue ran"; }));
    }
    gate.release();
    for (std::thread& t : callers) t.join();
    ASSERT_TRUE(full);
    EXPECT_EQ(accepted, 4);
    EXPECT_EQ(ran, 4);
    EXPECT_EQ(most, 2);
    EXPECT_TRUE(pool.run([] {}));  // room again
}

TEST(WorkerPool, WhatAJobThrowsReachesItsCaller) {
    WorkerPool pool(1, 1);
    EXPECT_THROW(pool.run([] { throw std::runtime_error("bad run"); }), std::runtime_error);
    int value = 0;
    EXPECT_TRUE(pool.run([&] { value = 7; }));
    EXPECT_EQ(value, 7);
}

}  // namespace
