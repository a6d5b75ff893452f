#include "source_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <simdjson.h>

namespace zorvik {
namespace {

constexpr size_t kMaxSize = std::numeric_limits<uint32_t>::max() / 2;
using simdjson::SIMDJSON_PADDING;

}  // namespace

SourceBytes& SourceBytes::operator=(SourceBytes&& other) noexcept {
    if (this != &other) {
        release();
        data_ = other.data_;
        size_ = other.size_;
        mapped_ = other.mapped_;
        mappedLength_ = other.mappedLength_;
        copy_ = std::move(other.copy_);
        other.data_ = nullptr;
        other.size_ = 0;
        other.mapped_ = nullptr;
        other.mappedLength_ = 0;
    }
    return *this;
}

void SourceBytes::release() {
    if (mapped_ != nullptr) ::munmap(mapped_, mappedLength_);
    mapped_ = nullptr;
    copy_.reset();
    data_ = nullptr;
    size_ = 0;
}

bool SourceBytes::load(const std::string& path, std::string& error) {
    release();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": cannot open the design file: " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        error = path + ": the design file is a directory";
        ::close(fd);
        return false;
    }
    if (S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) > kMaxSize) {
        error = path + ": the design file is larger than 2 GiB";
        ::close(fd);
        return false;
    }

    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        // Zero pages for the whole length and the padding, with the file
        // mapped over their start: the padding reads as zeros.
        const size_t size = static_cast<size_t>(st.st_size);
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        const size_t length = (size + SIMDJSON_PADDING + page - 1) / page * page;
        void* region = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (region != MAP_FAILED) {
            void* file = ::mmap(region, size, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd, 0);
            if (file != MAP_FAILED) {
                ::close(fd);
                mapped_ = region;
                mappedLength_ = length;
                data_ = static_cast<const char*>(region);
                size_ = size;
                return true;
            }
            ::munmap(region, length);
        }
    }

    // Not a regular file, or it could not be mapped: read it.
    size_t capacity = S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) + 1 : 1 << 16;
    size_t size = 0;
    std::unique_ptr<char[]> buffer(new char[capacity + SIMDJSON_PADDING]);
    for (;;) {
        if (size == capacity) {
            std::unique_ptr<char[]> bigger(new char[capacity * 2 + SIMDJSON_PADDING]);
            std::memcpy(bigger.get(), buffer.get(), size);
            buffer = std::move(bigger);
            capacity *= 2;
        }
        const ssize_t got = ::read(fd, buffer.get() + size, capacity - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = path + ": cannot read the design file: " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        size += static_cast<size_t>(got);
        if (size > kMaxSize) {
            error = path + ": the design file is larger than 2 GiB";
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    std::memset(buffer.get() + size, 0, SIMDJSON_PADDING);
    copy_ = std::move(buffer);
    data_ = copy_.get();
    size_ = size;
    return true;
}

}  // namespace zorvik
