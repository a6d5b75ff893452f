// The functions our library exports besides the 22, which another library
// standing in for it may lack: each is looked up when the run needs it and
// is null when the library has none.
#pragma once

#include <cstddef>
#include <cstdint>

// What the library found in the design that cannot be right, a session log
// line each, until it returns null.
using DesignFaultFunction = const char* (*)(int32_t index);
DesignFaultFunction OptionalDesignFault();

// The run's output kept in memory instead of written (diff's netlist of a
// design): switched on and off around a run, then each stream's bytes
// (0: standard error, 1: the netlist) read back.
using KeepOutputInMemoryFunction = void (*)(int32_t keep);
using KeptOutputFunction = const char* (*)(int32_t stream, size_t* length);
KeepOutputInMemoryFunction OptionalKeepOutputInMemory();
KeptOutputFunction OptionalKeptOutput();

// The next run's design handed over as bytes already read (diff's design,
// from a file or standard input), in place of the file the run names.
using GiveDesignFunction = int32_t (*)(const char* bytes, size_t length);
GiveDesignFunction OptionalGiveDesign();
// How many notices the last run told (they are on standard error and in its
// log file, not errors).
using NoticeCountFunction = int32_t (*)();
NoticeCountFunction OptionalNoticeCount();
// The one-line reason of the library's last failed run ("" after a good
// one), the line it also wrote to standard error.
using LastFailureFunction = const char* (*)();
LastFailureFunction OptionalLastFailure();
