// The section writers. Each reads RunOptions and what the library has made
// current, and writes straight to the streams.
#pragma once

// Net records.
void WriteNetName();
void WriteNetPin();
void WriteNetPinList();
