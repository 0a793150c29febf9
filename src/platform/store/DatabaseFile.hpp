#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tv {

// One of the game's SQLite files, opened so that what the player has is never harmed.
//
// Damage is what SQLite itself calls corrupt or not a database, a failed quick check,
// or tables of another program. Such a file is moved aside whole (nothing writes to it
// before the check, so the copy is byte for byte what the player had) and a fresh file
// takes its place. Anything else that goes wrong (a full disk, a read-only file or
// folder, a permission, a lock, an I/O error) is trouble: the file stays exactly as it
// is, what could be read is kept, and the owner plays on in memory and attaches again
// now and then; the player is told once why progress is not being saved, with SQLite's
// own error, and once when it is saved again.
//
// Only a regular file is opened, moved or has its mode changed. A symbolic link in the
// file's place is refused, not followed, and so is a folder, device, FIFO or socket:
// the path is unusable and the owner says so.
class DatabaseFile {
public:
    enum class State {
        Closed,    // not attached: the owner works in memory
        Writable,  // a connection that writes, on the player's file or a fresh one
        Trouble,   // what could be read was read (perhaps nothing); not saving for now
        Unusable,  // the path cannot hold a database: another kind of file, or a name SQLite refuses
    };
    // Given a connection to a file that looks like a database, reads what the owner
    // keeps in memory and checks that the tables are the owner's. Returns SQLITE_OK,
    // SQLite's error, or kForeign for tables of another program.
    using Reader = std::function<int(sqlite3*)>;
    static constexpr int kForeign = -1;
    // What an owner of one table finds in a file: how many tables, views and triggers
    // it holds, whether one of them is that table, and the table's columns in order
    // as "name:pk,...", so a reader can tell its own file from another program's.
    struct TableShape {
        int objects = 0;
        bool named = false;
        std::string columns;
    };
    static int readShape(sqlite3* db, const char* table, TableShape& shape);
    using Tell = std::function<void(const std::string&)>;

    struct Owner {
        std::string what;    // "settings file": how messages name the file
        const char* schema;  // creates the owner's tables where they are missing
        Reader read;
        Tell tell;             // the player hears of damage and trouble through it
        bool tighten = false;  // an existing file of this user may be made 0600
    };

    explicit DatabaseFile(Owner owner);
    ~DatabaseFile();
    DatabaseFile(const DatabaseFile&) = delete;
    DatabaseFile& operator=(const DatabaseFile&) = delete;

    // Opens path as above; again with the last path when called with none.
    State attach(const std::string& path);
    // A regular file is at path, and at its journals' places a regular file or
    // nothing: attaching to it can find it readable, damaged or in trouble, never
    // unusable, so an owner may leave it closed until the file is first needed.
    static bool openable(const std::string& path);
    // Nothing is at path, and at its journals' places a regular file or nothing:
    // attaching would make a fresh file, so an owner may leave making it for later.
    static bool absent(const std::string& path);
    State attach() { return attach(path_); }
    void close();

    State state() const { return state_; }
    bool writable() const { return state_ == State::Writable; }
    // The open connection: a writable one, or in trouble the one that read the file
    // (null when none could).
    sqlite3* db() const { return db_; }
    const std::string& path() const { return path_; }
    // This attach moved a damaged file here and started a fresh file, or started the
    // first file: the owner writes everything it holds into it.
    bool fresh() const { return fresh_; }
    const std::string& keptAs() const { return keptAs_; }
    // The last thing the player was told; empty when nothing went wrong.
    const std::string& problem() const { return problem_; }

    // A statement of the open connection, prepared at its first use and kept with the
    // connection: handed out reset, with nothing bound. The caller resets it when done
    // (a statement left stepping holds the file's read lock). Null without a connection
    // or when SQLite refuses it (its error is the connection's).
    sqlite3_stmt* prepared(std::string_view sql);
    // Runs a kept statement to its end (BEGIN, COMMIT and the like): SQLITE_OK or SQLite's error.
    int run(std::string_view sql);

    // The result of a write on db(): trouble is told once, the end of it once.
    void wrote(int rc);
    // How long a look or a write waits out another program's lock, from now on. The
    // default suits a start; once frames run the owner sets 0, so no frame waits on a
    // lock: a locked file is trouble like any other and tried again later.
    void setPatience(int ms);

private:
    // Opens db_ on the file (or name, an URI for it).
    int connect(int flags, const std::string& name = {});
    // Opens the file (or name) and has the owner read it, then checks it.
    int look(int flags, const std::string& name = {});
    // Makes the checked connection the writing one: SQLITE_OK, or SQLite's error with
    // the system's and the words that say it.
    int makeWritable(int& sysErr, std::string& why);
    State startFresh();
    State trouble(int rc, int sysErr, const std::string& detail);
    State unusable(const std::string& why);
    void tell(std::string message);

    Owner owner_;
    std::string path_, keptAs_, problem_;
    std::string sqliteName_;  // path_ as SQLite is given it
    sqlite3* db_ = nullptr;
    // Parsed once per connection: a frame's writes would otherwise parse their SQL each time.
    std::map<std::string, sqlite3_stmt*, std::less<>> kept_;
    State state_ = State::Closed;
    bool fresh_ = false, troubleTold_ = false;
    int patienceMs_;
};

}  // namespace tv
