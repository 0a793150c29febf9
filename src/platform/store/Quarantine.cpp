#include "store/Quarantine.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace tv {

namespace {

bool regularFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool present(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string keepAside(const std::string& path, std::error_code& ec) {
    ec.clear();
    if (!present(path)) return {};  // nothing there to keep: not a move that failed
    if (!regularFile(path)) {
        ec = std::make_error_code(std::errc::not_supported);
        return {};
    }
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string aside = path + ".damaged-" + stamp;
    for (int n = 2; present(aside); ++n) aside = path + ".damaged-" + stamp + "-" + std::to_string(n);
    if (std::rename(path.c_str(), aside.c_str()) != 0) {
        ec = std::error_code(errno, std::generic_category());
        return {};
    }
    // The journals go with their file (they may well not exist); a journal that is not
    // a regular file stays where it is.
    for (const char* suffix : {"-wal", "-shm"})
        if (regularFile(path + suffix) && !present(aside + suffix))
            std::rename((path + suffix).c_str(), (aside + suffix).c_str());
    return aside;
}

}  // namespace tv
