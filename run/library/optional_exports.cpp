/*
 * Hands out the library's optional functions through weak declarations: each getter answers the
 * symbol's address, or null when the linked library lacks it. Every caller must test for null
 * before calling, as WriteDesignFaults does.
 */
#include "run/library/optional_exports.h"

// Declared weak: a library without one leaves its address null.
extern "C" const char* DesignFault(int32_t index) __attribute__((weak));
extern "C" void KeepOutputInMemory(int32_t keep) __attribute__((weak));
extern "C" const char* KeptOutput(int32_t stream, size_t* length) __attribute__((weak));
extern "C" int32_t GiveDesign(const char* bytes, size_t length) __attribute__((weak));
extern "C" int32_t NoticeCount() __attribute__((weak));
extern "C" const char* LastFailure(void) __attribute__((weak));

// The weak symbol's address is read at the call, so a library without DesignFault gives nullptr
// here.
DesignFaultFunction OptionalDesignFault() { return DesignFault; }
KeepOutputInMemoryFunction OptionalKeepOutputInMemory() { return KeepOutputInMemory; }
KeptOutputFunction OptionalKeptOutput() { return KeptOutput; }
GiveDesignFunction OptionalGiveDesign() { return GiveDesign; }
NoticeCountFunction OptionalNoticeCount() { return NoticeCount; }
LastFailureFunction OptionalLastFailure() { return LastFailure; }
