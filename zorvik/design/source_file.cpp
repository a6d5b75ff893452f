#include "source_file.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <simdjson.h>

#include "run/memory/large_pages.h"
#include "run/system/system_files.h"
#include "text_encoding.h"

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

namespace {

// Why a file of this kind cannot be a design, or nullptr: only a regular
// file or a pipe can be. A device is never opened, since opening some of
// them does something, and reading one may never end.
const char* NotAFile(mode_t mode) {
    if (S_ISREG(mode) || S_ISFIFO(mode)) return nullptr;
    if (S_ISDIR(mode)) return "the design file is a directory";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "the design file is a device, not a file";
    if (S_ISSOCK(mode)) return "the design file is a socket, not a file";
    return "the design file is not a regular file";
}

}  // namespace

bool SourceBytes::load(const std::string& path, std::string& error) {
    release();
    const bool fromInput = path == "-";
    const std::string shown = ShownName(path);
    os::Stat st {};
    if (!fromInput && os::stat(path.c_str(), &st) == 0) {
        if (const char* why = NotAFile(st.st_mode)) {
            error = shown + ": " + why;
            return false;
        }
    }
    if (fromInput && os::isatty(STDIN_FILENO)) {
        error = shown + ": is a terminal; give the design through a pipe or a redirection (< FILE)";
        return false;
    }
    const int fd = fromInput ? os::dup(STDIN_FILENO) : os::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = shown + ": cannot open the design file: " + std::strerror(errno);
        return false;
    }
    const char* why = os::fstat(fd, &st) != 0 ? "cannot read the design file" : NotAFile(st.st_mode);
    if (why != nullptr) {
        error = shown + ": " + why;
        os::close(fd);
        return false;
    }
    // Text in another encoding, or no text at all, is named at once, before
    // the whole file is read.
    if (S_ISREG(st.st_mode)) {
        char first[kSniffBytes];
        const ssize_t got = os::pread(fd, first, sizeof first, 0);
        if (const std::string reason = UnreadableText(first, got > 0 ? static_cast<size_t>(got) : 0);
            !reason.empty()) {
            error = shown + ": " + reason;
            os::close(fd);
            return false;
        }
    }
    if (S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) > kMaxSize) {
        error = shown + ": the design file is larger than 2 GiB";
        os::close(fd);
        return false;
    }

    // The whole file is read into memory before any of it is used: a
    // mapping would let a file that shrinks or changes during the run take
    // the process down, or change texts already checked. (A regular file's
    // room is one byte more than it holds, so that the read that finds its
    // end needs no more.)
    size_t capacity = S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) + 1 : 1 << 16;
    size_t size = 0;
    bool sniffed = S_ISREG(st.st_mode);
    auto buffer = std::make_unique<LargeBuffer>(capacity + SIMDJSON_PADDING);
    for (;;) {
        if (size == capacity) {
            auto bigger = std::make_unique<LargeBuffer>(capacity * 2 + SIMDJSON_PADDING);
            std::memcpy(bigger->as<char>(), buffer->as<char>(), size);
            buffer = std::move(bigger);
            capacity *= 2;
        }
        const ssize_t got = os::read(fd, buffer->as<char>() + size, capacity - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = shown + ": cannot read the design file: " + std::strerror(errno);
            os::close(fd);
            return false;
        }
        size += static_cast<size_t>(got);
        if (!sniffed && (size >= kSniffBytes || got == 0)) {
            sniffed = true;
            if (const std::string reason = UnreadableText(buffer->as<char>(), size); !reason.empty()) {
                error = shown + ": " + reason;
                os::close(fd);
                return false;
            }
        }
        if (got == 0) break;
        if (size > kMaxSize) {
            error = shown + ": the design file is larger than 2 GiB";
            os::close(fd);
            return false;
        }
    }
    os::close(fd);
    std::memset(buffer->as<char>() + size, 0, SIMDJSON_PADDING);
    copy_ = std::move(buffer);
    data_ = copy_->as<char>();
    size_ = size;
    return true;
}

void SourceBytes::copy(const char* bytes, size_t size) {
    release();
    auto buffer = std::make_unique<LargeBuffer>(size + SIMDJSON_PADDING);
    if (size > 0) std::memcpy(buffer->as<char>(), bytes, size);
    std::memset(buffer->as<char>() + size, 0, SIMDJSON_PADDING);
    copy_ = std::move(buffer);
    data_ = copy_->as<char>();
    size_ = size;
}

bool SourceBytes::checkGiven(const std::string& path, std::string& error) const {
    const std::string shown = ShownName(path);
    if (const std::string reason = UnreadableText(data_, size_); !reason.empty()) {
        error = shown + ": " + reason;
        return false;
    }
    if (size_ > kMaxSize) {
        error = shown + ": the design file is larger than 2 GiB";
        return false;
    }
    return true;
}

}  // namespace zorvik
