/*
 * Callers of run() queue a pointer to a task on their own stack and sleep until a worker marks it
 * done. One mutex guards the queue, the stop flag and the tasks' done flags; a worker releases it
 * while a job runs. On destruction the workers first empty the queue, then are joined.
 */
#include "WorkerPool.hpp"

#include <exception>

namespace tolvane::server {

WorkerPool::WorkerPool(int workers, std::size_t capacity) : capacity_(capacity) {
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

bool WorkerPool::run(const std::function<void()>& job) {
    Task task{&job, nullptr};
    std::unique_lock lock(mutex_);
    if (queue_.size() >= capacity_) return false;
    queue_.push_back(&task);
    wake_.notify_one();
    finished_.wait(lock, [&task] { return task.done; });
    if (task.error) std::rethrow_exception(task.error);
    return true;
}

std::size_t WorkerPool::waiting() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        // What waits is still played, so nobody waiting is left without an answer.
        if (queue_.empty()) return;
        Task* task = queue_.front();
        queue_.pop_front();
        lock.unlock();
        try {
            (*task->job)();
        } catch (...) {
            task->error = std::current_exception();
        }
        lock.lock();
        // Once done is set and the lock released, the caller may return and its task is gone, so
        // nothing touches it afterwards.
        task->done = true;
        finished_.notify_all();
    }
}

}  // namespace tolvane::server
