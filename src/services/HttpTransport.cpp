#include "services/HttpTransport.hpp"

#include <httplib.h>

#include <cstdlib>
#include <string_view>

namespace tolvane {

std::unique_ptr<ServicesTransport> makeServicesTransport(const std::string& url) {
    return std::make_unique<HttpTransport>(url);
}

HttpTransport::HttpTransport(const std::string& url) {
    // "http://host:port"; the program checks the form before it gets here.
    std::string rest = url.substr(std::string_view("http://").size());
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    const std::size_t colon = rest.rfind(':');
    host_ = rest.substr(0, colon);
    port_ = colon == std::string::npos ? 80 : std::atoi(rest.c_str() + colon + 1);
    worker_ = std::thread([this] { work(); });
}

HttpTransport::~HttpTransport() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void HttpTransport::send(Request request, Done done) {
    {
        std::lock_guard lock(mutex_);
        queue_.emplace_back(std::move(request), std::move(done));
    }
    wake_.notify_all();
}

ServicesTransport::Answer HttpTransport::deliver(const Request& request) {
    thread_local std::unique_ptr<httplib::Client> http;
    if (!http) {
        http = std::make_unique<httplib::Client>(host_, port_);
        // The server's queue of new connections is short; a connection it could not
        // take yet is tried again by the system within seconds.
        http->set_connection_timeout(5, 0);
        // A score report waits for its run to be played again on the server.
        http->set_read_timeout(20, 0);
        http->set_write_timeout(10, 0);
        // One connection per request: an idle kept-alive connection would hold one
        // of the server's threads for nobody.
        http->set_keep_alive(false);
        // Headers and body go out as separate writes; waiting to merge them would
        // cost a delayed acknowledgement on every request.
        http->set_tcp_nodelay(true);
    }
    httplib::Headers headers;
    if (!request.token.empty()) headers.emplace("Authorization", "Bearer " + request.token);
    httplib::Result r = request.method == "GET" ? http->Get(request.path, headers)
                                                : http->Post(request.path, headers, request.body, "application/json");
    if (!r) {
        http.reset();  // a fresh connection next time
        return {};
    }
    return {r->status, r->body};
}

void HttpTransport::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        auto [request, done] = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        Answer a = deliver(request);
        done(std::move(a));
        lock.lock();
    }
}

}  // namespace tolvane
