/*
 * Puts a thin layer between SQLite and its default file layer, so that a read the system failed
 * comes back as SQLITE_IOERR_READ. install() copies the default layer, swaps in its own xOpen and
 * registers the copy as the new default. Files opened from then on carry a method table whose
 * entries pass the call on to the real file; only xRead changes a result. The layer and its tables
 * are filled once and shared by all files.
 */
#include "store/ReadErrorVfs.hpp"

#include <sqlite3.h>

namespace tv {

namespace {

sqlite3_vfs* gReal = nullptr;
sqlite3_vfs gShim{};

// The layer's file: the system's file follows it in the same block.
struct File {
    // Must stay first: SQLite knows the block only as a sqlite3_file, and real() casts that
    // pointer back to File.
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

int xClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
    // Only this one code is swapped. SQLITE_IOERR_SHORT_READ in particular must pass unchanged, as
    // SQLite expects it for reads beyond the end of a file.
    const int rc = real(f)->pMethods->xRead(real(f), p, n, at);
    return rc == SQLITE_IOERR_CORRUPTFS ? SQLITE_IOERR_READ : rc;
}
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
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
    return real(f)->pMethods->xShmMap(real(f), i, size, extend, p);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }
int xFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** p) { return real(f)->pMethods->xFetch(real(f), at, n, p); }
int xUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return real(f)->pMethods->xUnfetch(real(f), at, p); }

// One table per version of the methods: a file of the system's layer gets the one of
// its own version, so SQLite never calls a method the system's file lacks.
sqlite3_io_methods gMethods[4] = {};

// The index equals iVersion, so the filled entries are 1 to 3. Each has the full set of methods;
// SQLite looks at the version before it uses the shared memory or fetch ones.
void makeTables() {
    for (int v = 1; v < 4; ++v)
        gMethods[v] = {v,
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
}

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    // The real file starts right after this struct, in the room that install() adds to szOsFile.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    f->pMethods = nullptr;
    const int rc = gReal->xOpen(gReal, name, file->real, flags, outFlags);
    // SQLite closes a file whose pMethods is set even when its open failed. The real file's choice
    // is therefore mirrored: null stays null, and otherwise the table is set below whatever rc
    // says.
    if (!file->real->pMethods) return rc;  // nothing to close either
    const int v = file->real->pMethods->iVersion;
    // Versions outside the tables are clamped: 0 gives table 1, 2 gives 2, and 5 gives 3.
    f->pMethods = &gMethods[v < 1 ? 1 : v > 3 ? 3 : v];
    return rc;
}

}  // namespace

void ReadErrorVfs::install() {
    // A second pass would find the shim itself as the default, and its xOpen would then call
    // itself without end.
    if (gReal) return;
    gReal = sqlite3_vfs_find(nullptr);
    if (!gReal) return;
    makeTables();
    gShim = *gReal;
    gShim.zName = "read-errors-are-trouble";
    gShim.szOsFile = static_cast<int>(sizeof(File)) + gReal->szOsFile;
    gShim.pNext = nullptr;
    gShim.xOpen = xOpen;
    sqlite3_vfs_register(&gShim, 1);
}

// Before main: before any file is opened, and under any layer a test puts over it.
[[maybe_unused]] const bool kInstalled = (ReadErrorVfs::install(), true);

}  // namespace tv
