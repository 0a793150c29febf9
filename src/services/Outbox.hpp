#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/store/DatabaseFile.hpp"

struct sqlite3;

namespace tolvane {

// The writes a services client has sent but not yet seen answered, kept in a SQLite
// file of the data folder so they survive the program and go out, in order, when
// the server answers again. A write belongs to the server it was meant for: a launch
// against another server leaves it waiting for the first.
//
// The file is opened as the game's other stores are (tv::DatabaseFile): a damaged
// outbox is kept aside as it was and a fresh one started with whatever could be read;
// in trouble (a full disk, a read-only file) the file is left as it is, every write is
// held here and written when the file can take it again. Both of the client's
// threads use one outbox; what the player should hear waits for takeMessages().
class Outbox {
public:
    struct Entry {
        std::int64_t id = 0;  // increasing: the order of sending
        std::string method, path, body;
    };

    // Opens (and creates, owner-only) the file, for the writes meant for server.
    Outbox(const std::string& path, std::string server);
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // Held at once, and on disk before it returns when the file takes writes.
    std::int64_t add(const std::string& method, const std::string& path, const std::string& body);
    void remove(std::int64_t id);
    // The writes for this server, in order.
    std::vector<Entry> all() const;
    // Writes what is held and not yet on disk, when the file may take it again.
    void retry();
    // Held writes not yet on disk.
    std::size_t unwritten() const;
    // What went wrong or right with the file since the last call, in order.
    std::vector<std::string> takeMessages();

private:
    struct Kept {
        Entry entry;
        std::string server;
        std::int64_t row = 0;  // its row in the file; 0: held here only
    };
    int read(sqlite3* db);
    void attachLocked();
    // Writes what is due, attaching again first when the file was in trouble; now:
    // without waiting out the pause after a failure.
    void flushLocked(bool now);
    void writeLocked();
    bool dueLocked() const;
    int write(std::vector<std::int64_t>& rows);

    mutable std::mutex mutex_;
    std::string server_;
    std::vector<Kept> kept_;          // in the order of sending
    std::vector<std::int64_t> gone_;  // rows answered, still in the file
    std::vector<std::string> messages_;
    std::int64_t nextId_ = 1;
    bool hasServerColumn_ = true;
    std::chrono::steady_clock::time_point retryAt_;
    tv::DatabaseFile file_;  // last: it tells into messages_ as it goes
};

}  // namespace tolvane
