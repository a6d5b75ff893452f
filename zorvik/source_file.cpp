#include "source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <simdjson.h>

#include "large_pages.h"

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
        copy_ = std::move(other.copy_);
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

void SourceBytes::release() {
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

    // The whole file is read into memory before any of it is used: a
    // mapping would let a file that shrinks or changes during the run take
    // the process down, or change texts already checked. (A regular file's
    // room is one byte more than it holds, so that the read that finds its
    // end needs no more.)
    size_t capacity = S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) + 1 : 1 << 16;
    size_t size = 0;
    auto buffer = std::make_unique<LargeBuffer>(capacity + SIMDJSON_PADDING);
    for (;;) {
        if (size == capacity) {
            auto bigger = std::make_unique<LargeBuffer>(capacity * 2 + SIMDJSON_PADDING);
            std::memcpy(bigger->as<char>(), buffer->as<char>(), size);
            buffer = std::move(bigger);
            capacity *= 2;
        }
        const ssize_t got = ::read(fd, buffer->as<char>() + size, capacity - size);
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
    std::memset(buffer->as<char>() + size, 0, SIMDJSON_PADDING);
    copy_ = std::move(buffer);
    data_ = copy_->as<char>();
    size_ = size;
    return true;
}

}  // namespace zorvik
