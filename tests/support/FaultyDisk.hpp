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
    // One fault aimed at one moment: after skip more reads of database files, the next
    // count fail, with an I/O error or (zeros) as a read cut short, whose missing bytes
    // SQLite sees as zeros. reads() counts the reads since the disk was made.
    void failReads(int skip, int count, bool zeros = false);
    static int reads();
    // The next count opens of a database file fail as an open the system refused.
    void failOpens(int count);
};

}  // namespace testing_support
