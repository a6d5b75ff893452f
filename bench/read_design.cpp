// The benchmark's reading figure: the library reads and checks a design
// file into memory, as the first part of a run does, in a process that does
// nothing else. Exit 0 when the design is good; the reason otherwise.
//   tarvexnet-read-design DESIGN
#include <cstdio>
#include <string>

#include "zorvik/design/design.h"
#include "zorvik/session/design_reader.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarvexnet-read-design DESIGN\n");
        return 2;
    }
    zorvik::Design design;
    std::string error;
    if (!zorvik::ReadDesign(argv[1], design, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
