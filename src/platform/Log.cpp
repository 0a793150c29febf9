/*
 * Sends each line to up to three places: a short memory of recent lines, stderr and the log file.
 * The public levels differ just in their label and in the flag that lets them onto stderr; write
 * does the rest.
 */
#include "Log.hpp"

#include <algorithm>

namespace tv {

namespace {
constexpr std::size_t kRecentLines = 256;
}

Log::~Log() {
    if (file_) std::fclose(file_);
}

void Log::openFile(const std::string& path) {
    if (file_) std::fclose(file_);
    // Append mode keeps what earlier runs logged; if the open fails, file_ is null and write skips
    // the file.
    file_ = std::fopen(path.c_str(), "a");
    if (!file_) {
        std::fprintf(stderr, "tolvane: warning: cannot write the log file %s; logging to the terminal only\n",
                     path.c_str());
    }
}

void Log::debug(std::string_view line) { write("debug", line, verbose_); }
void Log::warn(std::string_view line) { write("warning", line, echo_); }
void Log::error(std::string_view line) { write("error", line, echo_); }

void Log::write(const char* level, std::string_view line, bool toStderr) {
    if (recent_.size() == kRecentLines) {
        // Reuse the oldest line's buffer so steady logging does not allocate.
        std::string old = std::move(recent_.front());
        recent_.pop_front();
        old.assign(line.data(), line.size());
        recent_.push_back(std::move(old));
    } else {
        recent_.emplace_back(line);
    }
    if (toStderr) std::fprintf(stderr, "tolvane: %s: %.*s\n", level, static_cast<int>(line.size()), line.data());
    if (file_) {
        std::fprintf(file_, "%s: %.*s\n", level, static_cast<int>(line.size()), line.data());
        // Flushed line by line, so what was logged survives a crash of the program.
        std::fflush(file_);
    }
}

// Counts exact matches, and only among the lines still remembered, 256 at most.
std::size_t Log::count(std::string_view line) const {
    return static_cast<std::size_t>(std::count(recent_.begin(), recent_.end(), line));
}

}  // namespace tv
