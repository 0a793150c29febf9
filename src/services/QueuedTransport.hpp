#pragma once
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "services/ServicesTransport.hpp"

namespace tolvane {

// A transport that sends its requests in order on a thread of its own, so that the
// game never waits on the network; how one request is delivered is the subclass's.
// The subclass starts the thread once it is whole and finishes it before it is not.
class QueuedTransport : public ServicesTransport {
public:
    ~QueuedTransport() override;
    QueuedTransport(const QueuedTransport&) = delete;
    QueuedTransport& operator=(const QueuedTransport&) = delete;

    void send(Request request, Done done) override;

protected:
    QueuedTransport() = default;
    void start();
    // Waits for the request being delivered; the ones behind it are dropped.
    void finish();
    // On the transport's thread, one request at a time.
    virtual Answer deliver(const Request& request) = 0;

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<Request, Done>> queue_;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace tolvane
