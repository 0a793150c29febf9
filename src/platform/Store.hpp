#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;

namespace tv {

class Log;

// The device's stored settings: ints, floats and texts by case-sensitive key, kept in
// a SQLite database. Reads come from memory. Every change reaches the disk, in one
// transaction, at the end of the frame in which it was made; a crash loses nothing
// that was shown. A value read as another type than it was stored gives the default.
class Store {
public:
    Store(Log& log);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens (or creates) the database at path. A damaged file is moved aside under a
    // new name, never deleted, and the store starts on defaults. Returns false only
    // when nothing can be stored at all (the store then works in memory).
    bool open(const std::string& path);
    // In memory only, for tests.
    void openInMemory();
    const std::string& path() const { return path_; }

    int getInt(std::string_view key, int def = 0) const;
    float getFloat(std::string_view key, float def = 0.0f) const;
    std::string getString(std::string_view key, std::string_view def = {}) const;
    // Avoids a copy on per-frame reads; the view lives until the key changes.
    std::string_view getStringView(std::string_view key, std::string_view def = {}) const;
    bool hasKey(std::string_view key) const;

    void setInt(std::string_view key, int v);
    void setFloat(std::string_view key, float v);
    void setString(std::string_view key, std::string_view v);
    void deleteKey(std::string_view key);

    // The game's explicit request to write; changes are written at the end of the
    // frame anyway, so this only writes sooner.
    void save() { flush(); }
    // Engine side: end of frame.
    void flush();
    bool dirty() const { return !pending_.empty(); }
    std::uint64_t commits() const { return commits_; }
    // The file the last damaged database was moved to, if any.
    const std::string& quarantined() const { return quarantined_; }

private:
    using Value = std::variant<int, float, std::string>;
    void set(std::string_view key, Value v);
    bool load();
    void close();

    Log& log_;
    sqlite3* db_ = nullptr;
    std::string path_;
    std::string quarantined_;
    std::map<std::string, Value, std::less<>> values_;
    std::map<std::string, bool, std::less<>> pending_;  // key -> deleted
    std::uint64_t commits_ = 0;
    bool toldWriteFailure_ = false;
};

}  // namespace tv
