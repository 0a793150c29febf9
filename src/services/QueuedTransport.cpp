/*
 * Runs requests one by one on a worker thread: callers append to a mutex-guarded queue, and the
 * worker takes from the front and calls each request's done on its own thread.
 */
#include "services/QueuedTransport.hpp"

#include <cassert>

namespace tolvane {

QueuedTransport::~QueuedTransport() { assert(!worker_.joinable() && "the subclass finishes the thread"); }

void QueuedTransport::start() {
    worker_ = std::thread([this] { work(); });
}

void QueuedTransport::finish() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void QueuedTransport::send(Request request, Done done) {
    {
        std::lock_guard lock(mutex_);
        queue_.emplace_back(std::move(request), std::move(done));
    }
    wake_.notify_all();
}

void QueuedTransport::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        auto [request, done] = std::move(queue_.front());
        queue_.pop_front();
        // Delivering and calling done without the lock lets send() run meanwhile, even from inside
        // done, which would otherwise deadlock on the mutex.
        lock.unlock();
        done(deliver(request));
        lock.lock();
    }
}

}  // namespace tolvane
