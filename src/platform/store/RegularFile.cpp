/*
 * Opens, reads, writes and replaces files while refusing whatever is not a regular file. Reads and
 * writes go through openRegular, which checks the descriptor it has just opened; notRegular looks
 * at the path and supplies the words for messages. replaceWhole builds on writeWhole: it fills a
 * neighbour file, renames it over the target and syncs the folder. Failures come back as a result
 * plus a text in error, and a partly written file is removed.
 */
#include "store/RegularFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tv {

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

}  // namespace

std::string notRegular(const std::string& path, bool followLinks) {
    struct stat st {};
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return {};
    return S_ISREG(st.st_mode) ? std::string() : kindOf(st.st_mode);
}

std::string withFoldersResolved(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // "a/b.db" gives folder "a", "/b.db" gives "/", and a bare "b.db" gives ".".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real) return path;
    std::string out = real;
    std::free(real);
    // realpath ends in a slash only for the root, so "/" and "b.db" join as "/b.db", not "//b.db".
    if (out.back() != '/') out += '/';
    return out + path.substr(slash == std::string::npos ? 0 : slash + 1);
}

int openRegular(const std::string& path, int flags, int mode, std::string& error) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer (or a reader) that never comes.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0) {
        // Saved first, because the look at the path in notRegular can overwrite errno.
        const int err = errno;
        const std::string kind = notRegular(path, (flags & O_NOFOLLOW) == 0);
        error = path + (kind.empty() ? std::string(": ") + std::strerror(err) : " is " + kind + ", not a file");
        return -1;
    }
    struct stat st {};
    // Asked of the descriptor, not the path, so the file checked is the file used even if the path
    // is replaced in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + " is " + kindOf(st.st_mode) + ", not a file";
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

ReadResult readWhole(const std::string& path, std::string& bytes, std::string& error, int flags) {
    bytes.clear();
    const int fd = openRegular(path, O_RDONLY | flags, 0, error);
    // A link to nothing also fails with ENOENT when links are followed; notRegular then sees the
    // link itself, so the result is Failed, not Missing.
    if (fd < 0) return errno == ENOENT && notRegular(path, false).empty() ? ReadResult::Missing : ReadResult::Failed;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = path + ": " + std::strerror(errno);
            ::close(fd);
            // Callers never get the first part of a file as if it were the whole.
            bytes.clear();
            return ReadResult::Failed;
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ReadResult::Read;
}

bool writeWhole(const std::string& path, std::string_view bytes, int mode, std::string& error, int flags) {
    // Not O_TRUNC: the file is emptied only once it is known to be a regular file.
    const int fd = openRegular(path, O_WRONLY | O_CREAT | flags, mode, error);
    if (fd < 0) return false;
    bool ok = ::ftruncate(fd, 0) == 0;
    // A write may take fewer bytes than asked: of 10 bytes, if 4 are taken, the next round starts
    // at offset 4 with 6 left. A write that takes none counts as failed, so the loop cannot spin.
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // Kept before close, which may set errno itself. If the writing went well and only close
    // failed, the message uses the errno of close.
    const int err = errno;
    const bool closed = ::close(fd) == 0;
    if (!ok || !closed) {
        error = std::strerror(ok ? errno : err);
        dropUnwritten(path);
        return false;
    }
    return true;
}

void dropUnwritten(const std::string& path) {
    struct stat st {};
    // lstat sees a link as a link, so neither it nor its target is removed.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
}

namespace {

// The folder's own record of the rename reaches the disk too: without it a power cut
// soon after can bring back the old file, though its replacement's bytes were written.
// A folder that cannot be synced (some file systems refuse) leaves the file replaced.
void syncFolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool replaceWhole(const std::string& path, std::string_view bytes, int mode, std::string& error) {
    if (const std::string kind = notRegular(path, false); !kind.empty()) {
        error = path + " is " + kind + ", not a file";
        return false;
    }
    const std::string tmp = path + ".new";
    // With O_DSYNC the bytes are on the disk before the rename makes them visible under path. A
    // path.new left by an interrupted run is emptied and used again.
    if (!writeWhole(tmp, bytes, mode, error, O_NOFOLLOW | O_DSYNC)) return false;
    if (std::rename(tmp.c_str(), path.c_str()) == 0) {
        syncFolderOf(path);
        return true;
    }
    // Taken before dropUnwritten, whose own calls may change errno.
    error = std::strerror(errno);
    dropUnwritten(tmp);
    return false;
}

}  // namespace tv
