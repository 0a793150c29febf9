#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tolvane::server {

// A fixed number of threads for the server's heavy work (playing reported runs
// again), fed from a bounded queue: however many requests arrive at once, no more
// than `workers` runs are played side by side, and past `capacity` waiting ones a
// request is turned away at once (the client sends it again later) instead of
// piling up.
class WorkerPool {
public:
    WorkerPool(int workers, std::size_t capacity);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs job on a worker and waits for it; what it throws is thrown here. False at
    // once, with job not run, when the queue is full.
    bool run(const std::function<void()>& job);

    int workers() const { return static_cast<int>(threads_.size()); }
    // Jobs waiting for a worker.
    std::size_t waiting() const;

private:
    struct Task {
        const std::function<void()>* job;
        std::exception_ptr error;
        bool done = false;
    };
    void work();

    std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::deque<Task*> queue_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace tolvane::server
