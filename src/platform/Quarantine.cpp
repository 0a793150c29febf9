#include "Quarantine.hpp"

#include <ctime>
#include <filesystem>

namespace tv {

std::string keepAside(const std::string& path, std::error_code& ec) {
    ec.clear();
    if (!std::filesystem::exists(path, ec)) {
        ec.clear();  // nothing there to keep, or no folder to keep it in: not a move that failed
        return {};
    }
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string aside = path + ".damaged-" + stamp;
    for (int n = 2; std::filesystem::exists(aside, ec); ++n) aside = path + ".damaged-" + stamp + "-" + std::to_string(n);
    std::filesystem::rename(path, aside, ec);
    if (ec) return {};
    std::error_code ignored;  // the journal files may well not exist
    for (const char* suffix : {"-wal", "-shm"}) std::filesystem::rename(path + suffix, aside + suffix, ignored);
    return aside;
}

}  // namespace tv
