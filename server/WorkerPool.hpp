#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace tolvane::server {

// Places for the server's heavy work (playing reported runs again), with a bounded
// queue before them: however many requests arrive at once, no more than `workers`
// runs are played side by side, and past `capacity` waiting ones a request is turned
// away at once (the client sends it again later) instead of piling up. A job runs on
// its caller's own thread once it has a place: handing it to another thread and back
// cost two thread switches a run, more than a short run's replay.
class WorkerPool {
public:
    WorkerPool(int workers, std::size_t capacity) : workers_(workers), capacity_(capacity) {}
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs job once it has a place, in the order the callers came; what it throws is
    // thrown here. False at once, with job not run, when the queue is full.
    bool run(const std::function<void()>& job);

    int workers() const { return workers_; }
    // Jobs waiting for a place.
    std::size_t waiting() const;

private:
    struct Waiter {
        std::condition_variable placed;
        bool go = false;
    };
    // The place a job held goes to the first waiting one, or is free again.
    void release();

    const int workers_;
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    int busy_ = 0;
    std::deque<Waiter*> queue_;
};

}  // namespace tolvane::server
