#pragma once
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "services/ServicesTransport.hpp"

namespace tolvane {

// Requests over cpp-httplib's sockets, sent in order by a thread of its own so that
// the game never waits on the network.
class HttpTransport : public ServicesTransport {
public:
    HttpTransport(const std::string& url, std::string caFile);
    ~HttpTransport() override;
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    void send(Request request, Done done) override;

private:
    void work();
    Answer deliver(const Request& request);

    std::string host_;
    int port_ = 80;
    bool tls_ = false;
    std::string caFile_;
    bool toldUntrusted_ = false;  // by the worker thread alone
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<Request, Done>> queue_;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace tolvane
