/*
 * Puts a thin layer between SQLite and the system's own file layer. The constructor registers a
 * copy of the default VFS whose xOpen wraps each file, so later reads, writes and locks arrive at
 * the functions here, which either forward them to the wrapped file or return an error. What fails
 * is decided by file-scope state that the class's methods set and the file functions consult on
 * each call. That state is shared by all open databases and has no lock, and the destructor puts
 * the system's layer back.
 */
#include "FaultyDisk.hpp"

#include <sqlite3.h>

#include <cassert>
#include <cerrno>
#include <cstring>

namespace testing_support {

namespace {

FaultyDisk::Fault gFault = FaultyDisk::Fault::None;
sqlite3_vfs* gReal = nullptr;
sqlite3_vfs gShim{};
int gReads = 0, gSkip = 0, gFail = 0, gFailOpens = 0;
bool gZeros = false;

// The shim's file: the system's file follows it in the same block.
struct File {
    // Must stay first: SQLite holds only a sqlite3_file pointer, which the functions below cast
    // back to File.
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

int xClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
    // Returns before the counters, so reads failed this way neither show in reads() nor use up a
    // pending skip or count.
    if (gFault == FaultyDisk::Fault::BrokenReads) return SQLITE_IOERR_READ;
    ++gReads;
    // Skips are spent before failures: after failReads(2, 1) the first two reads pass, the third
    // fails and the fourth passes again.
    if (gSkip > 0) {
        --gSkip;
    } else if (gFail > 0) {
        --gFail;
        if (!gZeros) return SQLITE_IOERR_READ;
        // SQLite expects the missing part of a short read to be zero-filled; here that is the
        // whole buffer, as nothing was read.
        std::memset(p, 0, static_cast<std::size_t>(n));
        return SQLITE_IOERR_SHORT_READ;
    }
    return real(f)->pMethods->xRead(real(f), p, n, at);
}
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
    if (gFault == FaultyDisk::Fault::Full) return SQLITE_FULL;
    if (gFault == FaultyDisk::Fault::ReadOnly) return SQLITE_READONLY;
    return real(f)->pMethods->xWrite(real(f), p, n, at);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 n) { return real(f)->pMethods->xTruncate(real(f), n); }
int xSync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int xFileSize(sqlite3_file* f, sqlite3_int64* n) { return real(f)->pMethods->xFileSize(real(f), n); }
int xLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int xUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int xShmMap(sqlite3_file* f, int i, int size, int extend, void volatile** p) {
    // A full disk maps the index beside a WAL database where it has room already, but
    // cannot grow it: reading a WAL database fails once that index must be made.
    if (gFault == FaultyDisk::Fault::Full && extend) {
        // With extend 0 the system's layer reports success but leaves the pointer null when the
        // region does not exist yet. That tells a region already there, which is handed on, from
        // one that would need the file to grow.
        const int rc = real(f)->pMethods->xShmMap(real(f), i, size, 0, p);
        if (rc != SQLITE_OK || *p) return rc;
        errno = ENOSPC;  // what SQLite asks the system for, as the system's layer leaves it
        return SQLITE_IOERR_SHMSIZE;
    }
    return real(f)->pMethods->xShmMap(real(f), i, size, extend, p);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }
// No memory-mapped reads: every read goes through xRead, where the faults are.
int xFetch(sqlite3_file*, sqlite3_int64, int, void** p) {
    *p = nullptr;
    return SQLITE_OK;
}
int xUnfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

// The leading 3 is the interface version, which tells SQLite that the shared-memory and fetch
// entries are present. The order of the entries is fixed by SQLite's struct.
const sqlite3_io_methods kMethods = {3,
                                     xClose,
                                     xRead,
                                     xWrite,
                                     xTruncate,
                                     xSync,
                                     xFileSize,
                                     xLock,
                                     xUnlock,
                                     xCheckReservedLock,
                                     xFileControl,
                                     xSectorSize,
                                     xDeviceCharacteristics,
                                     xShmMap,
                                     xShmLock,
                                     xShmBarrier,
                                     xShmUnmap,
                                     xFetch,
                                     xUnfetch};

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    // The wrapped file starts right behind this header, in the extra room that the constructor
    // adds to szOsFile.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    // SQLite calls xClose after a failed open if the methods are set, so they stay null until the
    // real open has succeeded.
    f->pMethods = nullptr;
    if (gFault == FaultyDisk::Fault::ReadOnly && (flags & SQLITE_OPEN_MAIN_DB) && (flags & SQLITE_OPEN_READWRITE)) {
        // A file the user may read but not write, in a folder the user may write (mode
        // 0400, or another user's file in a shared folder): the database opens
        // read-only, as the system's layer does on its own for such a file.
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    // Only main database files use up the count; journals and WAL files open as usual.
    if (gFailOpens > 0 && (flags & SQLITE_OPEN_MAIN_DB)) {
        --gFailOpens;
        errno = EIO;
        return SQLITE_CANTOPEN;
    }
    // Takes the flags as changed above, so outFlags tells SQLite that the database was opened
    // read-only.
    const int rc = gReal->xOpen(gReal, name, file->real, flags, outFlags);
    if (rc == SQLITE_OK) f->pMethods = &kMethods;
    return rc;
}

int xAccess(sqlite3_vfs*, const char* name, int what, int* out) {
    const int rc = gReal->xAccess(gReal, name, what, out);
    // Only the question whether a file is writable is overridden; checks for existence keep the
    // system's answer.
    if (gFault == FaultyDisk::Fault::ReadOnly && what == SQLITE_ACCESS_READWRITE) *out = 0;
    return rc;
}

}  // namespace

FaultyDisk::FaultyDisk() {
    assert(!gReal && "one faulty disk at a time");
    // Has to come before the registration below, after which the default would be the shim itself.
    gReal = sqlite3_vfs_find(nullptr);
    gReads = gSkip = gFail = 0;
    // Copying keeps the system's other entries, such as deleting files and resolving paths,
    // working unchanged under the new name.
    gShim = *gReal;
    gShim.zName = "faulty-disk";
    gShim.szOsFile = static_cast<int>(sizeof(File)) + gReal->szOsFile;
    gShim.pNext = nullptr;
    gShim.xOpen = xOpen;
    gShim.xAccess = xAccess;
    sqlite3_vfs_register(&gShim, 1);
}

// Databases opened through the shim must be closed by now, since its xOpen and xAccess go through
// gReal. Clearing gReal also lets the next disk pass the constructor's assertion.
FaultyDisk::~FaultyDisk() {
    sqlite3_vfs_unregister(&gShim);
    sqlite3_vfs_register(gReal, 1);
    gReal = nullptr;
    gFault = Fault::None;
    gReads = gSkip = gFail = gFailOpens = 0;
}

void FaultyDisk::set(Fault f) { gFault = f; }
FaultyDisk::Fault FaultyDisk::fault() { return gFault; }

// Replaces whatever is left of an earlier call instead of adding to it; a count of 0 cancels the
// pending failures.
void FaultyDisk::failReads(int skip, int count, bool zeros) {
    gSkip = skip;
    gFail = count;
    gZeros = zeros;
}

int FaultyDisk::reads() { return gReads; }

void FaultyDisk::failOpens(int count) { gFailOpens = count; }

}  // namespace testing_support
