#pragma once
#include <string>
#include <string_view>

namespace tv {

// The one rule for every file the game writes (docs/reliability.md has its table):
// - only regular files are read, written or renamed: a folder, device, FIFO or socket
//   where a file should be is an error with a clear reason, never opened for writing
//   (which could block on a FIFO or write into a device) and never renamed;
// - the game's own files (in the data folder, and the cloud) are never reached through
//   a symbolic link, nor is a link replaced; files the player names may be links;
// - a file replaced whole is written beside and renamed over (replaceWhole);
// - a file that could not be written whole goes, rather than stay empty or cut short;
// - a database shorter than its header is damaged, kept aside (tv::DatabaseFile).

// "a folder", "a FIFO", ...: what stands at path when it is not a regular file; the
// empty text when it is one or nothing is there. With followLinks false a symbolic link
// is "a symbolic link" whatever it points to.
std::string notRegular(const std::string& path, bool followLinks);

// Told not to follow links (SQLITE_OPEN_NOFOLLOW), SQLite refuses a link anywhere on
// the path; the game refuses only a link as the file itself (a data folder may well
// be reached through one). This is path with its folders resolved, for SQLite; path
// itself when its folder cannot be resolved.
std::string withFoldersResolved(const std::string& path);

// Opens path (flags as for open(2), plus O_CLOEXEC) and checks, on the open file, that
// it is a regular file. A FIFO is opened without waiting for its other end. Returns
// the descriptor, in blocking mode, or -1 with the reason in error.
int openRegular(const std::string& path, int flags, int mode, std::string& error);

// Writes bytes as the whole content of path: a regular file, created with mode when
// missing. Every byte must reach the file and the file must close cleanly, or error
// says why (a full disk among others; the path is named only when it is not a file).
// flags are added to the open's (O_NOFOLLOW, O_DSYNC).
// A file that could not be written whole goes again rather than stay empty or cut
// short (a link's target is never removed).
bool writeWhole(const std::string& path, std::string_view bytes, int mode, std::string& error, int flags = 0);

// Replaces path, one of the game's own files, whole: written beside it as path.new and
// renamed over it, the folder then synced, so a kill or a power cut leaves the old
// content or the new. Only a regular file (or
// nothing) at path and at path.new is replaced: a link is not followed nor replaced, a
// FIFO, folder or device is left as it is, and error says what stands there.
bool replaceWhole(const std::string& path, std::string_view bytes, int mode, std::string& error);

// A file the game made or emptied and then could not write whole: removed when it is
// a regular file at path itself.
void dropUnwritten(const std::string& path);

// Reads the whole of path, a regular file, into bytes. Missing: nothing is there.
// Failed: something is there that could not be read whole (another kind of file, a
// permission, a read the disk failed), with the reason in error; such a file is
// trouble, never the same as none.
enum class ReadResult { Read, Missing, Failed };
ReadResult readWhole(const std::string& path, std::string& bytes, std::string& error, int flags = 0);

}  // namespace tv
