// The section writers. Each reads RunOptions and what the library has made
// current, and writes to the streams, most lines gathered as pieces first.
#pragma once

#include <cstdint>

class NetlistPieces;

// The head of the file, in file order.
void BeginNetlist();
void WriteComponentList();
// Inside every component record: goes on with the record's pieces, which
// it writes out before it ends a line.
void WritePartAttributes(NetlistPieces& record);
void WriteBlockDefinitions();  // also opens the net section

// Net records.
void WriteNetName();
void WriteNetPin();
void WriteNetPinList();

// Net option strings, with the class clearance items inside them.
void WriteNetOptions();
void WriteClassClearances(const char* sClass, const char* sClassClr);
// WriteNetOptions with another writer of the class clearance items.
using ClassClearanceWriter = void (*)(const char* sClass, const char* sClassClr);
void WriteNetOptionsWith(ClassClearanceWriter writeClassClearances);
void ForgetClassCarriers();  // at the start and end of every run
