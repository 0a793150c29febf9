#pragma once
#include <cstddef>
#include <string>

namespace tv {

// A regular file's bytes, read-only, mapped rather than read into memory: only the pages
// used take memory (of a font face, the tables and glyphs of the texts drawn, not the
// whole file). Empty when the path is not a regular file that could be mapped, with the
// reason in error. The file must not be cut short while mapped (a font is replaced by a
// new file, never rewritten in place).
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const std::string& path, std::string& error);
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const unsigned char* data() const { return static_cast<const unsigned char*>(data_); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    void release();

    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace tv
