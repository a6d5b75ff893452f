/*
 * Writes a run's files through BufferedFile, which gathers small writes in a 64 KiB buffer, hands
 * them to the descriptor in writeAll and keeps the first errno so that close reports it.
 * NetlistFile::create makes a temporary file beside the output; writes go into it, and commit sets
 * its rights, syncs it and renames it over the output, while abandon, on failure or in the
 * destructor, removes it. SessionLog copies each write to standard error and an optional log file.
 * SameFile and IsDirectory answer questions about paths through stat.
 */
#include "output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

namespace zorvik {

// Any error is dropped here, so callers that need it call close first; this second close then
// returns true because fd_ is -1.
BufferedFile::~BufferedFile() {
    std::string ignored;
    close(ignored);
}

void BufferedFile::attach(int fd, bool owned, bool startDiskWrites) {
    fd_ = fd;
    owned_ = owned;
    startDiskWrites_ = startDiskWrites;
    written_ = 0;
    diskStarted_ = 0;
    errno_ = 0;
    // The inline write paths test buffer_ first, so writes before any attach go to writeSlow,
    // which returns while fd_ is negative.
    buffer_.reset(new char[kCapacity]);
    used_ = 0;
}

void BufferedFile::writeSlow(std::string_view text) {
    if (fd_ < 0) return;
    flush();
    // Text as large as the buffer skips it: a 70000-byte text goes straight to writeAll after the
    // buffered bytes, so the order is kept.
    if (text.size() >= kCapacity) {
        writeAll(text);
        return;
    }
    std::memcpy(buffer_.get(), text.data(), text.size());
    used_ = text.size();
}

void BufferedFile::flush() {
    if (buffer_) writeAll(std::string_view(buffer_.get(), used_));
    used_ = 0;
}

void BufferedFile::writeAll(std::string_view bytes) {
    size_t done = 0;
    // Once errno_ is set, later bytes are dropped, so the error reported is the first one; a write
    // that returns 0 counts as EIO.
    while (done < bytes.size() && fd_ >= 0 && errno_ == 0) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            errno_ = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    written_ += done;
    // After 9 MiB written, the range from 0 to 9 MiB is started and diskStarted_ becomes 9 MiB;
    // the next hint comes at 17 MiB.
    if (startDiskWrites_ && written_ - diskStarted_ >= kStartDiskEvery) {
        // Only a hint, and it does not wait: a system that cannot take it
        // writes everything at the sync.
        ::sync_file_range(fd_, static_cast<off_t>(diskStarted_), static_cast<off_t>(written_ - diskStarted_),
                          SYNC_FILE_RANGE_WRITE);
        diskStarted_ = written_;
    }
}

bool BufferedFile::close(std::string& error) {
    if (fd_ < 0) return true;
    flush();
    // A close failure is kept only when no write failed before it, so the message names the
    // earliest error.
    if (owned_ && ::close(fd_) != 0 && errno_ == 0) errno_ = errno;
    fd_ = -1;
    buffer_.reset();
    if (errno_ != 0) {
        error = std::strerror(errno_);
        return false;
    }
    return true;
}

bool NetlistFile::create(const std::string& output, std::string& error) {
    // Any earlier temporary is removed first, so one NetlistFile holds at most one.
    abandon();
    output_ = output;
    // The name says what the file is, for anyone who finds one left behind by
    // a run that was killed.
    std::string name = output + ".incomplete-netlist-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = output + ": cannot create the netlist file: " + std::strerror(errno);
        return false;
    }
    temporary_ = name;
    file_.attach(fd, true, true);
    return true;
}

bool NetlistFile::commit(std::string& error, const std::function<void()>& whileSyncing) {
    // After abandon, a failed create or an earlier commit there is nothing to move, and this
    // returns true.
    if (temporary_.empty()) return true;
    file_.flush();
    const int fd = file_.fd();
    // The netlist keeps the access rights of the file it replaces; a new one
    // gets the usual rights for a new file.
    struct stat st {};
    mode_t mode;
    if (::stat(output_.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is put back at once; a mask of 022 gives
        // the new netlist 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    std::string why;
    bool synced = false;
    int syncErrno = 0;
    const auto sync = [&] {
        // EINVAL means the file cannot be synced, which does not count as a failure.
        synced = ::fsync(fd) == 0 || errno == EINVAL;
        syncErrno = errno;
    };
    if (whileSyncing) {
        // A thread that cannot be started leaves the sync to this one.
        std::thread syncer;
        try {
            syncer = std::thread(sync);
        } catch (const std::system_error&) {
        }
        whileSyncing();
        if (syncer.joinable()) {
            syncer.join();
        } else {
            sync();
        }
    } else {
        sync();
    }
    // The file is closed in every case; a write error from close is reported ahead of a sync
    // error.
    if (!file_.close(why) || !synced) {
        if (why.empty()) why = std::strerror(syncErrno);
        error = output_ + ": cannot write the netlist file: " + why;
        abandon();
        return false;
    }
    // rename replaces the output in one step, so a reader sees either the old file or the whole
    // netlist.
    if (::rename(temporary_.c_str(), output_.c_str()) != 0) {
        error = output_ + ": cannot replace the netlist file: " + std::strerror(errno);
        abandon();
        return false;
    }
    temporary_.clear();
    return true;
}

void NetlistFile::abandon() {
    std::string ignored;
    file_.close(ignored);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    // Cleared so that a later abandon or commit does nothing more.
    temporary_.clear();
}

bool SessionLog::openLogFile(const std::string& path, std::string& error) {
    stderr_.attach(STDERR_FILENO, false);
    if (path.empty()) return true;
    // O_TRUNC empties an existing log file instead of appending to it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = path + ": cannot create the log file: " + std::strerror(errno);
        return false;
    }
    logFile_.attach(fd, true);
    return true;
}

void SessionLog::write(std::string_view text) {
    stderr_.write(text);
    logFile_.write(text);
}

void SessionLog::endLine() { write("\n"); }

void SessionLog::close() {
    std::string ignored;
    stderr_.close(ignored);
    logFile_.close(ignored);
}

namespace {

// What a path names on disk: the file itself when it exists, else its folder
// and its last name.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string leaf;
};

Identity IdentityOf(const std::string& path) {
    Identity id;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        id.device = st.st_dev;
        id.inode = st.st_ino;
        return id;
    }
    const size_t slash = path.find_last_of('/');
    // "out/a.net" gives folder "out" and leaf "a.net"; "/a.net" gives "/"; "a.net" gives ".".
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    id.leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    if (::stat(folder.c_str(), &st) == 0) {
        id.device = st.st_dev;
        id.inode = st.st_ino;
    } else {
        id.leaf = path;  // neither exists: compare the names as written
    }
    return id;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
    const Identity x = IdentityOf(a);
    const Identity y = IdentityOf(b);
    // An existing file has an empty leaf, so it never matches a missing path whose folder has the
    // same device and inode.
    return x.device == y.device && x.inode == y.inode && x.leaf == y.leaf;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace zorvik
