#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace tolvane {

// The writes a services client has sent but not yet seen answered, kept in a SQLite
// file of the data folder so they survive the program and go out, in order, when
// the server answers again. Each thread that touches the file opens its own. A write
// belongs to the server it was meant for: a launch against another server leaves it
// waiting for the first.
class Outbox {
public:
    struct Entry {
        std::int64_t id = 0;  // increasing: the order of sending
        std::string method, path, body;
    };

    // Opens (and creates, owner-only) the file, for the writes meant for server;
    // problem() says why it could not be.
    Outbox(const std::string& path, std::string server);
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    bool isOpen() const { return db_ != nullptr; }
    const std::string& problem() const { return problem_; }

    // Kept on disk before it returns; 0 when it could not be kept.
    std::int64_t add(const std::string& method, const std::string& path, const std::string& body);
    void remove(std::int64_t id);
    std::vector<Entry> all() const;

private:
    sqlite3* db_ = nullptr;
    std::string server_;
    std::string problem_;
};

}  // namespace tolvane
