#pragma once
#include <cstddef>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// The last lines written, oldest first. A ring of reused strings, so a steady stream
// of lines (one a frame in the tutorial) allocates nothing once it is full.
class RecentLines {
public:
    static constexpr std::size_t kCapacity = 256;

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string*;
        using reference = const std::string&;
        iterator() = default;
        iterator(const RecentLines* lines, std::size_t i) : lines_(lines), i_(i) {}
        reference operator*() const { return (*lines_)[i_]; }
        pointer operator->() const { return &(*lines_)[i_]; }
        iterator& operator++() {
            ++i_;
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++i_;
            return old;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.i_ == b.i_; }

    private:
        const RecentLines* lines_ = nullptr;
        std::size_t i_ = 0;
    };

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const std::string& operator[](std::size_t i) const { return ring_[(head_ + i) % kCapacity]; }
    const std::string& front() const { return (*this)[0]; }
    const std::string& back() const { return (*this)[size_ - 1]; }
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size_}; }

    void push(std::string_view line) {
        if (ring_.empty()) ring_.resize(kCapacity);
        std::string& slot = ring_[(head_ + size_) % kCapacity];
        slot.assign(line.data(), line.size());
        if (size_ < kCapacity)
            ++size_;
        else
            head_ = (head_ + 1) % kCapacity;
    }
    void clear() { head_ = size_ = 0; }

private:
    std::vector<std::string> ring_;
    std::size_t head_ = 0, size_ = 0;
};

// The debug log. Debug lines go to the log file (and to stderr when verbose); warnings
// and errors, which tell a player how to fix what went wrong, always reach stderr.
// The most recent lines are kept for tests.
class Log {
public:
    ~Log();
    void openFile(const std::string& path);
    void setVerbose(bool v) { verbose_ = v; }
    void setEcho(bool e) { echo_ = e; }

    // Every error goes to this too: errors are what the player must be told of.
    void setOnError(std::function<void(std::string_view)> onError) { onError_ = std::move(onError); }

    void debug(std::string_view line);
    void warn(std::string_view line);
    void error(std::string_view line);

    const RecentLines& recent() const { return recent_; }
    std::size_t count(std::string_view line) const;
    void clearRecent() { recent_.clear(); }

private:
    void write(const char* level, std::string_view line, bool toStderr);
    std::FILE* file_ = nullptr;
    bool verbose_ = false;
    bool echo_ = true;
    RecentLines recent_;
    std::function<void(std::string_view)> onError_;
};

}  // namespace tv
