/*
 * Limits how many callers run jobs at once; a finishing caller hands its place to the longest
 * waiting one under the mutex, so newcomers cannot overtake.
 */
#include "WorkerPool.hpp"

namespace tolvane::server {

bool WorkerPool::run(const std::function<void()>& job) {
    {
        std::unique_lock lock(mutex_);
        if (busy_ < workers_ && queue_.empty()) {
            ++busy_;
        } else {
            if (queue_.size() >= capacity_) return false;
            // Woken only when a place is handed to this caller, never in a crowd.
            Waiter me;
            queue_.push_back(&me);
            me.placed.wait(lock, [&me] { return me.go; });
        }
    }
    // Gives the place back even when job throws.
    struct Held {
        WorkerPool& pool;
        ~Held() { pool.release(); }
    } held{*this};
    job();
    return true;
}

void WorkerPool::release() {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) {
        --busy_;
        return;
    }
    // busy_ stays as it is, since the place only changes hands.
    Waiter* next = queue_.front();
    queue_.pop_front();
    next->go = true;
    // Notified under the lock: the Waiter is on the woken caller's stack and may be gone once the
    // mutex is free.
    next->placed.notify_one();
}

std::size_t WorkerPool::waiting() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace tolvane::server
