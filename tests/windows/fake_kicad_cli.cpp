// Stands in for kicad-cli in the Windows suite, to test how the tool runs a
// program there: it prints its arguments a line each, in brackets; with
// FAKE_EXIT set it also prints an error and exits with that status, else it
// copies the file FAKE_NETLIST names to its seventh argument (kicad-cli's -o).
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) std::printf("[%s]\n", argv[i]);
    if (const char* status = std::getenv("FAKE_EXIT")) {
        std::fprintf(stderr, "Failed to load schematic\n");
        return std::atoi(status);
    }
    const char* from = std::getenv("FAKE_NETLIST");
    FILE* in = from != nullptr ? std::fopen(from, "rb") : nullptr;
    FILE* out = argc > 7 ? std::fopen(argv[7], "wb") : nullptr;
    if (in == nullptr || out == nullptr) {
        std::fprintf(stderr, "cannot copy the netlist\n");
        return 5;
    }
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, n, out);
    std::fclose(in);
    return std::fclose(out) == 0 ? 0 : 6;
}
