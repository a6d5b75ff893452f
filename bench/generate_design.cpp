// Writes a seeded, realistic large design for the benchmark, and prints its
// counts of components, nets and pins:
//   tarvexnet-gen-design COMPONENTS SEED FILE
// Part properties on a fifth of the components, a few hundred blocks, rules on
// a fifth of the nets, a few percent of the nets in classes with a clearance,
// five pins a net on average, and a handful of nets with thousands of pins.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Every piece of JSON goes through put, unbuffered by this code; a failed write is only noticed
// when the file is closed at the end.
struct Writer {
    std::FILE* out;
    void put(const std::string& s) { std::fwrite(s.data(), 1, s.size(), out); }
};

// Quote adds no escaping, so each text passed here must hold no quote or backslash; all of them
// are built from fixed letters, digits and dashes.
std::string Quote(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tarvexnet-gen-design COMPONENTS SEED FILE\n");
        return 2;
    }
    const long n = std::atol(argv[1]);
    std::mt19937_64 rng(std::strtoull(argv[2], nullptr, 10));
    std::FILE* file = std::fopen(argv[3], "wb");
    if (!file) return 1;
    Writer w{file};
    // chance(20) is true when rng() % 100 falls in 0..19, about one call in five; pick(count)
    // gives 0..count-1 and needs a positive count.
    auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
    auto pick = [&](long count) { return static_cast<long>(rng() % static_cast<unsigned long>(count)); };

    // The three tables are indexed by the same kind, so a component's prefix, device and type
    // agree: kind 2 gives U, MCU-48, LQFP48, and kind 7 an empty type.
    static const char* const prefixes[] = {"R", "C", "U", "L", "D", "Q", "J", "TP"};
    static const char* const devices[] = {"RES-10K", "CAP-100N", "MCU-48", "IND-4U7", "LED-GREEN", "NPN-BC847",
                                          "CONN-4", "TESTPOINT"};
    static const char* const types[] = {"R0603", "C0603", "LQFP48", "L0805", "LED0805", "SOT23", "HDR-1X4", ""};
    const long blocks = 300;

    // The references are kept so that every pin written later names a component that exists in the
    // file.
    std::vector<std::string> refs;
    refs.reserve(static_cast<size_t>(n));
    w.put("{\n\"titleblock\": {\"title\": \"BENCH BOARD\", \"date\": \"16-DEC-2026\", \"document\": \"B-");
    w.put(std::to_string(n) + "\", \"revision\": \"1\", \"organization\": \"TARVEX\"},\n\"components\": [\n");
    for (long i = 0; i < n; ++i) {
        const int kind = static_cast<int>(pick(8));
        std::string ref = std::string(prefixes[kind]) + std::to_string(i + 1);
        refs.push_back(ref);
        std::string c = "{\"reference\": " + Quote(ref) + ", \"device\": " + Quote(devices[kind]) +
                        ", \"type\": " + Quote(types[kind]);
        if (chance(20)) {
            c += ", \"properties\": {\"Part Number\": " + Quote(std::string("PN-") + devices[kind]) +
                 ", \"X\": " + Quote(std::to_string(pick(100000))) + ", \"Y\": " + Quote(std::to_string(pick(80000))) +
                 ", \"Layer\": \"TOP\", \"Block\": " + Quote("BLK" + std::to_string(pick(blocks))) + "}";
        }
        // A comma follows every component but the last, keeping the array valid JSON.
        c += i + 1 < n ? "},\n" : "}\n";
        w.put(c);
    }
    w.put("],\n\"nets\": [\n");
    const long nets = n;
    long totalPins = 0;
    const long bigNets = 5;
    const long classes = 20;
    std::vector<bool> carried(static_cast<size_t>(classes), false);
    for (long k = 0; k < nets; ++k) {
        // Net names count down: with 1000 nets the first is N1000 and the last N1.
        std::string net = "{\"name\": " + Quote("N" + std::to_string(nets - k)) + ", \"kind\": \"L\"";
        std::string props;
        if (chance(20)) props += "\"Lay\": \"" + std::to_string(1 + pick(4)) + "\", \"Clearance\": \"0.2\"";
        if (chance(5)) props += std::string(props.empty() ? "" : ", ") + "\"Trackwidth\": \"0.25\", \"Minlen\": \"10\"";
        if (chance(3)) {
            // One net of each class carries the class's clearance.
            const long cls = pick(classes);
            // A class is appended after ", ", so an otherwise empty property list is first given a
            // Lay entry.
            if (props.empty()) props = "\"Lay\": \"1\"";
            props += ", \"Class\": \"CLS" + std::to_string(cls) + "\"";
            // Only the first net drawn into a class gets Classclr; later nets of that class just
            // name it.
            if (!carried[static_cast<size_t>(cls)]) props += ", \"Classclr\": \"0.3\"";
            carried[static_cast<size_t>(cls)] = true;
        }
        if (!props.empty()) net += ", \"properties\": {" + props + "}";
        // The first five nets get 2000 to 4999 pins; every other net gets 2 to 7, averaging 4.5.
        const long pins = k < bigNets ? 2000 + pick(3000) : 2 + pick(6);
        totalPins += pins;
        net += ", \"pins\": [";
        for (long p = 0; p < pins; ++p) {
            // References are drawn uniformly with replacement, so one component may sit on many
            // nets or twice on one; numbers run 1 to 48 and types 0 to 7.
            net += "{\"reference\": " + Quote(refs[static_cast<size_t>(pick(n))]) + ", \"number\": \"" +
                   std::to_string(1 + pick(48)) + "\", \"type\": " + std::to_string(pick(8)) + "}";
            if (p + 1 < pins) net += ", ";
        }
        net += k + 1 < nets ? "]},\n" : "]}\n";
        w.put(net);
    }
    w.put("]\n}\n");
    std::printf("%ld %ld %ld\n", n, nets, totalPins);
    // The exit status is 1 when closing fails, which is where a buffered write error shows.
    return std::fclose(file) == 0 ? 0 : 1;
}
