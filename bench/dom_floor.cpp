// The benchmark's floor: a bare parse of the design file by simdjson's DOM
// parser, in a process that does nothing else.
#include <cstdio>
#include <simdjson.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    simdjson::dom::parser parser;
    simdjson::dom::element doc;
    if (auto error = parser.load(argv[1]).get(doc)) {
        std::fprintf(stderr, "%s\n", simdjson::error_message(error));
        return 1;
    }
    return 0;
}
