// The netlister library's interface: the 22 functions the formatter calls.
//
// The library holds the design, walks its components, nets and pins, hands out
// their texts by symbol number and their properties by name, and writes the two
// output streams. Every function has C linkage, so any library exporting these
// names can stand in for ours at run time.
//
// Integers are 32-bit. Texts are 8-bit and end in a zero. A buffer passed in has
// room for ZorvikBufferSize - 1 characters and the ending zero; the library never
// writes more than that into it.
#ifndef TARVEXNET_RUN_ZORVIK_H
#define TARVEXNET_RUN_ZORVIK_H

#include <stdint.h>

// A Windows DLL exports what is marked and nothing else (symbol visibility
// means nothing there).
#if defined(_WIN32) && defined(ZORVIK_BUILDING)
#define ZORVIK_API __declspec(dllexport)
#elif defined(_WIN32)
#define ZORVIK_API __declspec(dllimport)
#elif defined(ZORVIK_BUILDING)
#define ZORVIK_API __attribute__((visibility("default")))
#else
#define ZORVIK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum { ZorvikBufferSize = 256 };

// The symbols: texts of what is current, by number. A number not listed here,
// or one whose owner is not current, has an empty text.
enum ZorvikSymbol {
    SymbolNetName = 0,
    SymbolNetKind = 2,       // "L", "P", "S", "N" or "U"
    SymbolReference = 3,     // of the current pin's component, else of the current component
    SymbolPinNumber = 4,
    SymbolPinName = 5,
    SymbolPinType = 6,       // the name SetPinMap gave the pin's type
    SymbolDevice = 7,
    SymbolType = 8,
    SymbolNetNumber = 10,    // the net's number in SetCharSet's digits, SetNumberWidth wide
    // The design's titleblock, in this order.
    SymbolTitleDocument = 25,
    SymbolTitleDate,
    SymbolTitleRevision,
    SymbolTitle,
    SymbolTitleOrganization,
    SymbolTitleAddress1,
    SymbolTitleAddress2,
    SymbolTitleAddress3,
    SymbolTitleAddress4,     // 33
};

// Start and end of a run. InitNetDLL answers 0 when the design was read and the
// output can be written; NetDLLCleanup answers 0 when the netlist is in place.
ZORVIK_API int32_t InitNetDLL(const char* commandLine, const char* outputFile,
                              const char* secondText, void* window);
ZORVIK_API int32_t NetDLLCleanup(void);

// Set-up for SymbolPinType and SymbolNetNumber.
ZORVIK_API void SetPinMap(int32_t pinType, const char* typeName);
ZORVIK_API void SetCharSet(const char* digits);
ZORVIK_API void SetNumberWidth(int32_t width);

// The component walk.
ZORVIK_API int32_t LoadInstance(void);
ZORVIK_API void RewindInstanceFile(void);

// Nets and their pins.
ZORVIK_API int32_t GetNetCount(void);
ZORVIK_API void SortNets(void);
ZORVIK_API void MakeNetCurrent(int32_t netIndex);
ZORVIK_API int32_t FirstNetPin(void);
ZORVIK_API int32_t NextNetPin(void);

// Symbols and named properties of what is current.
ZORVIK_API void CopySymbol(int32_t symbol, char* buffer);
ZORVIK_API void WriteSymbol(int32_t stream, int32_t symbol);
ZORVIK_API int32_t SymbolLength(int32_t symbol);
ZORVIK_API int32_t GetStandardSymbol(int32_t symbol);
ZORVIK_API int32_t GetNamedPartProperty(const char* name, char* buffer);
ZORVIK_API int32_t GetNamedNetProperty(const char* name, char* buffer);

// Buffer helpers.
ZORVIK_API int32_t CLen(const char* buffer);
ZORVIK_API int32_t PadSpaces(char* buffer, int32_t width);

// Output: stream 0 is the session log, stream 1 the netlist file.
ZORVIK_API void WriteString(int32_t stream, const char* text);
ZORVIK_API void WriteCrLf(int32_t stream);

#ifdef __cplusplus
}
#endif

#endif
