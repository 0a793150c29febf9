#pragma once
#include <string>

#include "services/QueuedTransport.hpp"

namespace tolvane {

// Requests over cpp-httplib's sockets, sent in order by a thread of its own.
class HttpTransport : public QueuedTransport {
public:
    HttpTransport(const std::string& url, std::string caFile);
    ~HttpTransport() override;
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

private:
    Answer deliver(const Request& request) override;

    std::string host_;
    int port_ = 80;
    bool tls_ = false;
    std::string caFile_;
    bool toldUntrusted_ = false;  // by the worker thread alone
};

}  // namespace tolvane
