#include "world/Log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "store/RegularFile.hpp"

namespace tv {

Log::~Log() {
    if (file_) std::fclose(file_);
}

void Log::openFile(const std::string& path) {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    // Only a regular file, never through a link: the log must not be appended into a
    // file elsewhere, nor block on a FIFO.
    std::string error;
    const int fd = openRegular(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0600, error);
    struct stat st {};
    // The log is the player's alone, like the settings beside it.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 0077) != 0)
        ::fchmod(fd, st.st_mode & 0700);
    file_ = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
    if (!file_ && fd >= 0) ::close(fd);
    if (!file_) {
        if (error.empty()) error = path;
        std::fprintf(stderr, "tolvane: warning: cannot write the log file (%s); logging to the terminal only\n",
                     error.c_str());
    }
}

void Log::debug(std::string_view line) { write("debug", line, verbose_); }
void Log::warn(std::string_view line) { write("warning", line, echo_); }
void Log::error(std::string_view line) {
    write("error", line, echo_);
    if (onError_) onError_(line);
}

void Log::write(const char* level, std::string_view line, bool toStderr) {
    recent_.push(line);
    if (toStderr) std::fprintf(stderr, "tolvane: %s: %.*s\n", level, static_cast<int>(line.size()), line.data());
    if (file_) {
        std::fprintf(file_, "%s: %.*s\n", level, static_cast<int>(line.size()), line.data());
        // Debug lines may come every frame; the stream's buffer takes them and a
        // warning or an error pushes everything out at once.
        if (std::string_view(level) != "debug") std::fflush(file_);
    }
}

std::size_t Log::count(std::string_view line) const {
    return static_cast<std::size_t>(std::count(recent_.begin(), recent_.end(), line));
}

}  // namespace tv
