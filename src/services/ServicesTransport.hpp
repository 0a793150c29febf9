#pragma once
#include <functional>
#include <memory>
#include <string>

namespace tolvane {

// How the services client's requests reach the server: cpp-httplib sockets on a
// thread of their own on the desktop, the browser's fetch in the web build. It
// carries one request at a time and knows nothing of what they mean.
class ServicesTransport {
public:
    struct Request {
        std::string method, path, body;
        std::string token;  // empty: sent without one
    };
    // The HTTP status (0: the server was not reached) and the body.
    struct Answer {
        int status = 0;
        std::string body;
        bool ok() const { return status >= 200 && status < 300; }
    };
    using Done = std::function<void(Answer)>;

    virtual ~ServicesTransport() = default;
    // Sends one request; done is called once with its answer, later (never inside
    // send) and on any thread. Nothing is called once the transport is destroyed.
    virtual void send(Request request, Done done) = 0;
};

// The transport of this build for a server at url ("https://host:port" or
// "http://host:port"); caFile, when given, is trusted beside the system's certificates.
std::unique_ptr<ServicesTransport> makeServicesTransport(const std::string& url, const std::string& caFile);

}  // namespace tolvane
