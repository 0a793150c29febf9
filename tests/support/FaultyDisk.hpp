#pragma once

struct sqlite3_vfs;

namespace testing_support {

// SQLite's file layer over the system's, failing as a troubled disk would. While one
// lives it is SQLite's default, so every store under test meets its faults without
// knowing; nothing outside a test's own files is touched to make them.
class FaultyDisk {
public:
    enum class Fault {
        None,
        Full,         // every write fails with SQLITE_FULL and the WAL index cannot grow, as on a full disk
        ReadOnly,     // databases open read-only and nothing is written
        BrokenReads,  // every read fails with an I/O error
    };
    FaultyDisk();
    ~FaultyDisk();
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    void set(Fault f);
    static Fault fault();
};

}  // namespace testing_support
