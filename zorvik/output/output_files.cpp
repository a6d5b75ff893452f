#include "output_files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "zorvik/design/control_characters.h"
#include "run/system/system_files.h"
#include "output_signals.h"

namespace zorvik {

BufferedFile::~BufferedFile() {
    std::string ignored;
    close(ignored);
}

void BufferedFile::attach(int fd, bool owned, bool startDiskWrites) {
    sink_ = nullptr;
    fd_ = fd;
    owned_ = owned;
    startDiskWrites_ = startDiskWrites;
    written_ = 0;
    diskStarted_ = 0;
    errno_ = 0;
    buffer_.reset(new char[kCapacity]);
    used_ = 0;
}

void BufferedFile::attachMemory(std::string* sink) {
    attach(-1, false);
    sink_ = sink;
}

void BufferedFile::writeSlow(std::string_view text) {
    if (!isOpen()) return;
    flush();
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
    if (sink_ != nullptr) {
        sink_->append(bytes);
        return;
    }
    size_t done = 0;
    while (done < bytes.size() && fd_ >= 0 && errno_ == 0) {
        const ssize_t n = os::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            errno_ = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    written_ += done;
    if (startDiskWrites_ && written_ - diskStarted_ >= kStartDiskEvery) {
        // Only a hint, and it does not wait: a system that cannot take it
        // writes everything at the sync.
        os::StartDiskWrites(fd_, diskStarted_, written_ - diskStarted_);
        diskStarted_ = written_;
    }
}

bool BufferedFile::close(std::string& error) {
    if (!isOpen()) return true;
    flush();
    if (owned_ && fd_ >= 0 && os::close(fd_) != 0 && errno_ == 0) errno_ = errno;
    fd_ = -1;
    sink_ = nullptr;
    buffer_.reset();
    if (errno_ != 0) {
        error = std::strerror(errno_);
        return false;
    }
    return true;
}

bool BufferedFile::flushChecked(std::string& error) {
    flush();
    if (errno_ != 0) {
        error = std::strerror(errno_);
        return false;
    }
    return true;
}

namespace {

constexpr std::string_view kTemporarySuffix = ".incomplete-netlist-XXXXXX";

using os::FolderOf;

// The file a path names once its symbolic links are followed, whether or
// not that file exists; the path itself when a link cannot be read.
std::string FollowLinks(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        os::Stat st {};
        if (os::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = os::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) return path;
        target.resize(static_cast<size_t>(n));
        if (target[0] != '/') {
            const size_t slash = path.find_last_of(os::kSeparators);
            if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
        }
        path = target;
    }
    return path;
}

// The temporary file's name beside `target`: the target's name and the
// suffix, the name cut short where the whole would not fit the folder's
// names or a path (as the system counts them: os::NameLength).
std::string TemporaryName(const std::string& target) {
    const size_t slash = target.find_last_of(os::kSeparators);
    const size_t leafStart = slash == std::string::npos ? 0 : slash + 1;
    long nameMax = os::pathconf(FolderOf(target).c_str(), _PC_NAME_MAX);
    if (nameMax <= 0) nameMax = NAME_MAX;
    const std::string_view whole(target);
    const size_t suffix = os::NameLength(kTemporarySuffix);
    const auto fits = [&](size_t keep) {
        return os::NameLength(whole.substr(leafStart, keep)) + suffix <= static_cast<size_t>(nameMax) &&
               os::NameLength(whole.substr(0, leafStart + keep)) + suffix <= static_cast<size_t>(PATH_MAX - 1);
    };
    // The longest part of the name that fits (the longer, the less fits).
    size_t keep = target.size() - leafStart;
    if (!fits(keep)) {
        size_t low = 0, high = keep;  // fits(low); not fits(high)
        while (high - low > 1) {
            const size_t middle = low + (high - low) / 2;
            (fits(middle) ? low : high) = middle;
        }
        keep = low;
    }
    // Not inside a UTF-8 character.
    while (keep > 0 && keep < target.size() - leafStart &&
           (static_cast<unsigned char>(target[leafStart + keep]) & 0xC0) == 0x80) {
        --keep;
    }
    return target.substr(0, leafStart + keep) + std::string(kTemporarySuffix);
}

bool SameNode(const os::Stat& a, const os::Stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool NetlistFile::create(const std::string& output, std::string& error) {
    abandon();
    output_ = output;
    straight_ = false;

    // Standard output (also by a name such as /dev/stdout), or an existing
    // file that is not a regular one: the netlist goes straight into it.
    // Nothing there can be replaced, and a temporary file in /dev would be
    // nobody's business.
    os::Stat st {};
    const bool exists = output != "-" && os::stat(output.c_str(), &st) == 0;
    os::Stat out {};
    const bool isStdout =
        output == "-" || (exists && os::fstat(STDOUT_FILENO, &out) == 0 && SameNode(st, out));
    if (isStdout || (exists && !S_ISREG(st.st_mode))) {
        const int fd = isStdout ? os::dup(STDOUT_FILENO)
                                : os::open(output.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            error = output + ": cannot write the netlist: " + std::strerror(errno);
            return false;
        }
        straight_ = true;
        file_.attach(fd, true);
        return true;
    }

    target_ = FollowLinks(output);
    // A name the folder cannot hold would fail only at the rename, after
    // the whole netlist was written.
    {
        const size_t slash = target_.find_last_of(os::kSeparators);
        const size_t leaf = os::NameLength(std::string_view(target_).substr(slash == std::string::npos ? 0 : slash + 1));
        long nameMax = os::pathconf(FolderOf(target_).c_str(), _PC_NAME_MAX);
        if (nameMax <= 0) nameMax = NAME_MAX;
        if (leaf > static_cast<size_t>(nameMax) || os::NameLength(target_) >= PATH_MAX) {
            error = output + ": cannot create the netlist file: " + std::strerror(ENAMETOOLONG);
            return false;
        }
    }
    if (exists) {
        // Refused now, as writing the file in place would be, rather than
        // replaced in a folder the user may write.
        const int probe = os::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0) {
            error = output + ": cannot write the netlist file: " + std::strerror(errno);
            return false;
        }
        os::close(probe);
    }
    // The name says what the file is, for anyone who finds one left behind by
    // a run that was killed.
    std::string name = TemporaryName(target_);
    const int fd = CreateWatchedTemporary(name);
    if (fd < 0) {
        const int why = errno;
        ForgetTemporary();
        // The netlist is made beside its place: a folder the user may not
        // write is the problem, even where the file itself may be written.
        if (why == EACCES || why == EPERM || why == EROFS) {
            error = FolderOf(target_) + ": the folder of the netlist file cannot be written: " + std::strerror(why);
        } else {
            error = output + ": cannot create the netlist file: " + std::strerror(why);
        }
        return false;
    }
    temporary_ = name;
    file_.attach(fd, true, true);
    return true;
}

void NetlistFile::createInMemory(const std::string& output, std::string* sink) {
    abandon();
    output_ = output;
    straight_ = true;
    file_.attachMemory(sink);
}

bool NetlistFile::commit(std::string& error, const std::function<void()>& whileSyncing) {
    if (straight_) {
        straight_ = false;
        if (whileSyncing) whileSyncing();
        std::string why;
        if (!file_.close(why)) {
            error = output_ + ": cannot write the netlist: " + why;
            return false;
        }
        return true;
    }
    if (temporary_.empty()) return true;
    file_.flush();
    const int fd = file_.fd();
    // The netlist keeps the owner, group and access rights of the file it
    // replaces, where the process may set them, but never a setuid, setgid
    // or sticky bit; a new one gets the usual rights for a new file.
    os::Stat st {};
    mode_t mode;
    if (os::stat(target_.c_str(), &st) == 0) {
        if ((st.st_uid != os::geteuid() || st.st_gid != os::getegid()) && os::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Not allowed to give the file away: its group, at least.
            const int ignored = os::fchown(fd, static_cast<decltype(st.st_uid)>(-1), st.st_gid);
            (void)ignored;
        }
        mode = st.st_mode & 0777;
    } else {
        const mode_t mask = os::umask(0);
        os::umask(mask);
        mode = 0666 & ~mask;
    }
    os::fchmod(fd, mode);
    std::string why;
    bool synced = false;
    int syncErrno = 0;
    const auto sync = [&] {
        synced = os::fsync(fd) == 0 || errno == EINVAL;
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
    if (!file_.close(why) || !synced) {
        if (why.empty()) why = std::strerror(syncErrno);
        error = output_ + ": cannot write the netlist file: " + why;
        abandon();
        return false;
    }
    if (os::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = output_ + ": cannot replace the netlist file: " + std::strerror(errno);
        abandon();
        return false;
    }
    ForgetTemporary();
    temporary_.clear();
    return true;
}

bool NetlistFile::flushChecked(std::string& error) {
    std::string why;
    if (file_.flushChecked(why)) return true;
    error = output_ + (straight_ ? ": cannot write the netlist: " : ": cannot write the netlist file: ") + why;
    return false;
}

void NetlistFile::abandon() {
    std::string ignored;
    file_.close(ignored);
    straight_ = false;
    if (!temporary_.empty()) {
        os::unlink(temporary_.c_str());
        ForgetTemporary();
    }
    temporary_.clear();
}

bool SessionLog::openLogFile(const std::string& path, std::string& error, std::string* standardError) {
    if (standardError != nullptr) {
        stderr_.attachMemory(standardError);
    } else {
        stderr_.attach(STDERR_FILENO, false);
    }
    path_ = path;
    if (path.empty()) return true;
    const int fd = os::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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

void SessionLog::writeFileLine(std::string_view text) {
    logFile_.write(EscapedMessage(text));
    logFile_.write("\n");
}

bool SessionLog::flush(std::string& error) {
    std::string why;
    // A log that did not reach standard error was seen by nobody: the run
    // is not taken for one whose warnings and errors were shown.
    if (!stderr_.flushChecked(why)) {
        error = "standard error: cannot write the session log: " + why;
        return false;
    }
    if (logFile_.isOpen() && !logFile_.flushChecked(why)) {
        error = path_ + ": cannot write the log file: " + why;
        return false;
    }
    return true;
}

bool SessionLog::close(std::string& error) {
    std::string ignored;
    stderr_.close(ignored);
    std::string why;
    if (!logFile_.close(why)) {
        error = path_ + ": cannot write the log file: " + why;
        return false;
    }
    return true;
}

namespace {

// What a path names on disk: the file itself when it exists, else its folder
// and its last name.
struct Identity {
    decltype(os::Stat::st_dev) device = 0;
    decltype(os::Stat::st_ino) inode = 0;
    std::string leaf;
};

Identity IdentityOf(const std::string& path) {
    Identity id;
    os::Stat st {};
    if (os::stat(path.c_str(), &st) == 0) {
        id.device = st.st_dev;
        id.inode = st.st_ino;
        return id;
    }
    const size_t slash = path.find_last_of(os::kSeparators);
    const std::string folder = FolderOf(path);
    id.leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    if (os::stat(folder.c_str(), &st) == 0) {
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
    return x.device == y.device && x.inode == y.inode && os::SameLeafName(x.leaf, y.leaf);
}

bool NamesStandardOutput(const std::string& path) {
    os::Stat st {};
    os::Stat out {};
    return os::stat(path.c_str(), &st) == 0 && os::fstat(STDOUT_FILENO, &out) == 0 && st.st_dev == out.st_dev &&
           st.st_ino == out.st_ino;
}

bool NetlistTakesStandardError(const std::string& output) {
    os::Stat errors {};
    // Devices (a terminal, /dev/null) are left alone: nothing reads them back.
    if (os::fstat(STDERR_FILENO, &errors) != 0 ||
        !(S_ISREG(errors.st_mode) || S_ISFIFO(errors.st_mode) || S_ISSOCK(errors.st_mode))) {
        return false;
    }
    os::Stat netlist {};
    const int found = output == "-" ? os::fstat(STDOUT_FILENO, &netlist) : os::stat(output.c_str(), &netlist);
    return found == 0 && SameNode(netlist, errors);
}

bool IsStandardInput(const std::string& path) {
    os::Stat named {};
    os::Stat input {};
    return path != "-" && os::stat(path.c_str(), &named) == 0 && os::fstat(STDIN_FILENO, &input) == 0 &&
           S_ISREG(named.st_mode) && SameNode(named, input);
}

bool IsDirectory(const std::string& path) {
    os::Stat st {};
    return os::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace zorvik
