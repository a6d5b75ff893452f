// The files a run writes: the netlist, written to a temporary file beside the
// output and moved into place only when complete, and the session log.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "run/text/text_copy.h"

namespace zorvik {

// A file descriptor written through a buffer. Remembers the first write error.
class BufferedFile {
public:
    BufferedFile() = default;
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;
    ~BufferedFile();

    // With `startDiskWrites`, the disk is told to start on every 8 MB as it
    // is written, so that a sync at the end has little left to wait for.
    void attach(int fd, bool owned, bool startDiskWrites = false);
    // Written into `sink` instead of a file: a run whose output the caller
    // takes in memory.
    void attachMemory(std::string* sink);
    bool isOpen() const { return fd_ >= 0 || sink_ != nullptr; }
    // Most writes are a few bytes: they only copy into the buffer.
    void write(std::string_view text) {
        if (text.empty()) return;  // an empty view may point nowhere
        if (used_ + text.size() <= kCapacity && buffer_) {
            std::memcpy(buffer_.get() + used_, text.data(), text.size());
            used_ += text.size();
        } else {
            writeSlow(text);
        }
    }
    // A zero-ended text. Most texts are a few bytes, so measuring and then
    // copying would pass over them twice: they are copied 16 bytes at a time
    // while the end is looked for in the same block.
    void writeText(const char* text) {
        if (!buffer_) return writeSlow(text);
        const size_t n = CopyUntilZero(text, buffer_.get() + used_, kCapacity - used_);
        used_ += n;
        if (text[n] != '\0') writeSlow(text + n);
    }
    void flush();
    // Flushes; false when any write so far failed, with errno's text in `error`.
    bool flushChecked(std::string& error);
    // Flushes and closes; false when any write failed, with errno's text in `error`.
    bool close(std::string& error);
    int fd() const { return fd_; }

private:
    void writeSlow(std::string_view text);
    void writeAll(std::string_view bytes);

    static constexpr size_t kCapacity = 1 << 16;
    static constexpr size_t kStartDiskEvery = size_t{8} << 20;
    int fd_ = -1;
    bool startDiskWrites_ = false;
    size_t written_ = 0;      // bytes handed to the system
    size_t diskStarted_ = 0;  // of which the disk was told to start on
    bool owned_ = false;
    int errno_ = 0;
    std::string* sink_ = nullptr;  // attached to memory: where the bytes go
    std::unique_ptr<char[]> buffer_;  // only while a file is attached
    size_t used_ = 0;
};

// The netlist. An output that exists and is not a regular file (a device,
// a FIFO, the terminal; "-" is standard output) is written straight through.
// Otherwise the netlist goes to a temporary file beside the file the output
// names (beside a symbolic link's target, which it replaces; the link stays)
// and takes its place only when complete: it keeps the owner and group of
// the file it replaces where the process may set them, and its access
// rights without the setuid, setgid and sticky bits.
class NetlistFile {
public:
    ~NetlistFile() { abandon(); }
    // Opens the output, or creates the temporary file; an existing file the
    // user may not write is refused here, as writing it in place would be.
    bool create(const std::string& output, std::string& error);
    // Instead of create: the netlist goes into `sink`, and no file is made.
    void createInMemory(const std::string& output, std::string* sink);
    void write(std::string_view text) { file_.write(text); }
    void writeText(const char* text) { file_.writeText(text); }
    // Completes the file and moves it over the output. `whileSyncing` runs
    // while the system writes the file to disk, which is mostly a wait.
    bool commit(std::string& error, const std::function<void()>& whileSyncing = {});
    // Removes the temporary file, leaving the output as it was.
    void abandon();
    // Hands what is written so far to the system; false, with the reason,
    // when a write of the netlist failed.
    bool flushChecked(std::string& error);

private:
    std::string output_;     // as given, for messages
    std::string target_;     // the file replaced: the output, or its link's target
    std::string temporary_;  // empty when there is none
    bool straight_ = false;  // written straight through
    BufferedFile file_;
};

// The session log, on standard error and, when asked for, in a file.
class SessionLog {
public:
    // What goes to standard error goes into `standardError` instead, when
    // one is given.
    bool openLogFile(const std::string& path, std::string& error, std::string* standardError = nullptr);
    void write(std::string_view text);
    void endLine();
    // A line for the log file alone: standard error gets its own.
    void writeFileLine(std::string_view text);
    // Everything so far is in the log file; false, with the reason, when
    // it could not be written.
    bool flush(std::string& error);
    // Flushes and closes both; false as flush.
    bool close(std::string& error);

private:
    BufferedFile stderr_;
    BufferedFile logFile_;
    std::string path_;
};

// True when the two paths name one file on disk, whether or not it exists yet.
bool SameFile(const std::string& a, const std::string& b);

bool IsDirectory(const std::string& path);

// Whether `path` names the file standard output writes to (a terminal, a
// pipe, a file the shell opened); "-" is not looked at.
bool NamesStandardOutput(const std::string& path);

// Whether the netlist at `output` ("-": standard output) would take in what
// goes to standard error, where the session log is written: the same file or
// pipe (2>&1, or the output naming standard error's file). A device (the
// terminal, /dev/null) is not counted: no tool reads the netlist back there.
bool NetlistTakesStandardError(const std::string& output);

// Whether `path` names the file that standard input reads ("-" names
// standard output, never a file of standard input's).
bool IsStandardInput(const std::string& path);

}  // namespace zorvik
