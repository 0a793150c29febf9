#pragma once

namespace tv {

// SQLite's file layer over the system's, with one change: a read the system failed
// with an I/O error (EIO and the like) is told as SQLite's I/O error, never as the
// "database disk image is malformed" SQLite makes of it. A disk that fails a read
// once is trouble; only what SQLite finds in bytes it did read is damage.
class ReadErrorVfs {
public:
    // Makes it SQLite's default, once; later calls do nothing.
    static void install();
};

}  // namespace tv
