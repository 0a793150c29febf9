#pragma once
#include <map>

#include "services/ServicesTransport.hpp"

namespace tolvane {

// Requests through the browser's fetch (the web backend's page library): sockets are
// not the page's to open. Answers come back from the page's event loop, between
// frames, on the game's own thread.
class FetchTransport : public ServicesTransport {
public:
    explicit FetchTransport(std::string url);
    ~FetchTransport() override;
    FetchTransport(const FetchTransport&) = delete;
    FetchTransport& operator=(const FetchTransport&) = delete;

    void send(Request request, Done done) override;

    // The page hands an answer back: the request's id, its status and its body.
    static void answer(int id, int status, const char* body);

private:
    std::string url_;
    std::map<int, Done> waiting_;
};

}  // namespace tolvane
