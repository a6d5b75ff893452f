// The section writers. Each reads RunOptions and what the library has made
// current, and writes straight to the streams.
#pragma once

// The head of the file, in file order.
void BeginNetlist();
void WriteComponentList();
void WritePartAttributes();  // inside every component record
void WriteBlockDefinitions();  // also opens the net section

// Net records.
void WriteNetName();
void WriteNetPin();
void WriteNetPinList();
