/*
 * Turns a regular file into a read-only memory mapping owned by one object, and unmaps it when
 * that object dies or is assigned over.
 */
#include "store/MappedFile.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "store/RegularFile.hpp"

namespace tv {

MappedFile::MappedFile(const std::string& path, std::string& error) {
    const int fd = openRegular(path, O_RDONLY, 0, error);
    if (fd < 0) return;
    struct stat st {};
    // mmap refuses a length of zero, so an empty file ends here with its own message and data_
    // stays null.
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
        error = path + (st.st_size == 0 ? " is empty" : std::string(": ") + std::strerror(errno));
    } else {
        // The mapping outlives the descriptor, which is why fd can be closed below whether or not
        // this succeeds.
        void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            error = path + ": " + std::strerror(errno);
        } else {
            data_ = p;
            size_ = static_cast<std::size_t>(st.st_size);
        }
    }
    ::close(fd);
}

MappedFile::~MappedFile() { release(); }

// The source is left null and zero, so its destructor unmaps nothing.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void MappedFile::release() {
    if (data_) ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace tv
