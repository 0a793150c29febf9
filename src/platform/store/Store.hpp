#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "store/DatabaseFile.hpp"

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

    // Opens (or creates) the database at path (see DatabaseFile for damage and
    // trouble). Returns true when changes are being saved; otherwise the store works
    // in memory with what it could read, and tries again now and then.
    bool open(const std::string& path);
    // As open(), but a first start, with nothing at path yet, makes no file now: the
    // settings start in memory, and the file is made at makeFile() with everything
    // set until then (a page's first frame comes sooner for it).
    void openOrMakeLater(const std::string& path);
    // Makes the file openOrMakeLater() left for later and writes what the store holds
    // into it; nothing when none was left.
    void makeFile();
    bool fileLeftForLater() const { return !later_.empty(); }
    // In memory only, for tests and replays.
    void openInMemory();
    const std::string& path() const { return later_.empty() ? file_.path() : later_; }
    // Nothing can ever be kept at the path (a folder in the file's place, a name SQLite
    // refuses): the program should stop and say so.
    bool unusable() const { return file_.state() == DatabaseFile::State::Unusable; }
    bool saving() const { return file_.writable(); }
    // A file stands behind the store (saving or trying to); false when it works in
    // memory only.
    bool keepsFile() const {
        return !later_.empty() ||
               (file_.state() != DatabaseFile::State::Closed && file_.state() != DatabaseFile::State::Unusable);
    }
    // What the player was last told about the file; empty when nothing went wrong.
    const std::string& problem() const { return file_.problem(); }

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
    // frame anyway, so this only writes sooner (and tries a file in trouble at once).
    void save() {
        retryIn_ = 0;
        makeFile();
        flush();
    }
    // Engine side: end of frame.
    void flush();
    // Changes not yet written: in trouble, the last attempt as the program ends. True
    // when nothing is left unwritten; else what is left is named in unwritten.
    bool lastAttempt(std::string& unwritten);
    // Whether the file's values have been read (or there was none to read). Until they
    // have, nothing is written to it: play goes on from defaults in memory.
    bool read() const { return known_; }
    // Settles a key play changed before the file could be read, once it is: given the
    // store as play left it and a store holding the file's values, sets what is to be
    // kept. Without one play's changes stand.
    using Settle = std::function<void(Store& played, const Store& file)>;
    void setSettle(Settle settle) { settle_ = std::move(settle); }
    bool dirty() const { return !pending_.empty(); }
    // Changes whenever a value does (set, deleted, or read from the file): a reader
    // that checks a key every frame looks again only then.
    std::uint64_t version() const { return version_; }
    std::uint64_t commits() const { return commits_; }
    // The file the last damaged database was moved to, if any.
    const std::string& quarantined() const { return quarantined_; }

private:
    using Value = std::variant<int, float, std::string>;
    using Values = std::map<std::string, Value, std::less<>>;
    void set(std::string_view key, Value v);
    int read(sqlite3* db);
    // Attaches the file again and takes what it read, keeping what play changed.
    void attach(const std::string& path);
    int write();

    Log& log_;
    DatabaseFile file_;
    std::string quarantined_;
    std::string later_;  // the file openOrMakeLater() left to be made
    Values values_;
    Values read_;                                       // what the last look at the file read
    std::map<std::string, bool, std::less<>> pending_;  // key -> deleted
    std::uint64_t commits_ = 0, version_ = 0;
    int retryIn_ = 0;  // flushes until a file in trouble is attached again
    bool known_ = true, readWhole_ = false;
    Settle settle_;
};

}  // namespace tv
