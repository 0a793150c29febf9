#include "services/FetchTransport.hpp"

#include <emscripten/emscripten.h>

#include <string>

extern "C" {
// web/library.js: starts the fetch and calls tv_web_services_answer with its id.
void tvs_fetch(int id, const char* url, const char* method, const char* body, const char* token);
void tvs_forget(int id);
}

namespace tolvane {

namespace {
// The page's answers find their transport through this; the game has one at a time.
FetchTransport* current = nullptr;
// Shared by successive transports, so a late answer to an earlier one cannot match a newer
// request.
int nextId = 1;
}  // namespace

// The browser checks the certificate against its own store.
std::unique_ptr<ServicesTransport> makeServicesTransport(const std::string& url, const std::string&) {
    return std::make_unique<FetchTransport>(url);
}

// Trailing slashes go because request paths bring their own, as in "/v1/session".
FetchTransport::FetchTransport(std::string url) : url_(std::move(url)) {
    while (!url_.empty() && url_.back() == '/') url_.pop_back();
    current = this;
}

FetchTransport::~FetchTransport() {
    // Handlers still waiting are dropped uncalled.
    for (const auto& [id, done] : waiting_) tvs_forget(id);
    // A newer transport may already have taken over.
    if (current == this) current = nullptr;
}

void FetchTransport::send(Request request, Done done) {
    const int id = nextId++;
    waiting_.emplace(id, std::move(done));
    tvs_fetch(id, (url_ + request.path).c_str(), request.method.c_str(), request.body.c_str(), request.token.c_str());
}

void FetchTransport::answer(int id, int status, const char* body) {
    if (!current) return;
    const auto it = current->waiting_.find(id);
    if (it == current->waiting_.end()) return;
    Done done = std::move(it->second);
    // Erased before the call, so a repeated answer finds nothing and the handler may send again.
    current->waiting_.erase(it);
    done(Answer{status, body ? std::string(body) : std::string()});
}

}  // namespace tolvane

extern "C" EMSCRIPTEN_KEEPALIVE void tv_web_services_answer(int id, int status, const char* body) {
    tolvane::FetchTransport::answer(id, status, body);
}
