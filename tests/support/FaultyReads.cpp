#include "FaultyReads.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>
#include <string>

namespace testing_support {

namespace {

std::mutex gMutex;
std::string gName;
std::atomic<int> gLeft{0}, gFailed{0};

bool aimedAt(int fd) {
    char link[64], target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    const std::string path(target, static_cast<std::size_t>(n));
    std::lock_guard lock(gMutex);
    return path.size() >= gName.size() && path.compare(path.size() - gName.size(), gName.size(), gName) == 0;
}

int gErr = EIO;

}  // namespace

FaultyReads::FaultyReads(std::string name, int count, int err) {
    std::lock_guard lock(gMutex);
    gName = std::move(name);
    gErr = err;
    gFailed = 0;
    gLeft = count;
}

FaultyReads::~FaultyReads() { gLeft = 0; }

int FaultyReads::failed() { return gFailed; }

}  // namespace testing_support

namespace testing_support {
namespace {

// True when this read is to fail (errno is set).
bool failsNow(int fd) {
    if (gLeft.load() <= 0 || !aimedAt(fd) || gLeft.fetch_sub(1) <= 0) return false;
    ++gFailed;
    errno = gErr;
    return true;
}

}  // namespace
}  // namespace testing_support

// These take the place of the C library's reads for this program (SQLite's among
// them); the system call itself does the reading.
extern "C" ssize_t read(int fd, void* buf, size_t n) {
    if (testing_support::failsNow(fd)) return -1;
    return static_cast<ssize_t>(::syscall(SYS_read, fd, buf, n));
}

extern "C" ssize_t pread64(int fd, void* buf, size_t n, off_t at) {
    if (testing_support::failsNow(fd)) return -1;
    return static_cast<ssize_t>(::syscall(SYS_pread64, fd, buf, n, at));
}

extern "C" ssize_t pread(int fd, void* buf, size_t n, off_t at) { return pread64(fd, buf, n, at); }
