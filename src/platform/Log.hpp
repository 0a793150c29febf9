#pragma once
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>

namespace tv {

// The debug log. Debug lines go to the log file (and to stderr when verbose); warnings
// and errors, which tell a player how to fix what went wrong, always reach stderr.
// The most recent lines are kept for tests.
class Log {
public:
    ~Log();
    void openFile(const std::string& path);
    void setVerbose(bool v) { verbose_ = v; }
    void setEcho(bool e) { echo_ = e; }

    void debug(std::string_view line);
    void warn(std::string_view line);
    void error(std::string_view line);

    const std::deque<std::string>& recent() const { return recent_; }
    std::size_t count(std::string_view line) const;
    void clearRecent() { recent_.clear(); }

private:
    void write(const char* level, std::string_view line, bool toStderr);
    std::FILE* file_ = nullptr;
    bool verbose_ = false;
    bool echo_ = true;
    std::deque<std::string> recent_;
};

}  // namespace tv
