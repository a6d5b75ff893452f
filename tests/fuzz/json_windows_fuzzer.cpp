// Holds the JSON design reader's windows to the whole file: whatever bytes
// it is given, reading them cut into windows (their size set by the first
// byte) must give the records, or the fault, of reading them whole.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/json_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        std::string name = std::string(base ? base : "/tmp") + "/tarvexnet-fuzz-XXXXXX";
        if (::mkdtemp(name.data()) == nullptr) std::abort();
        return name + "/design.json";
    }();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    const size_t window = 1 + data[0] % 64;
    if (JsonRecords(path, kWhole) != JsonRecords(path, Windows(window))) std::abort();
    return 0;
}
