// What a mapped KiCad netlist may hold and still make a board, checked on
// the texts as the netlist will carry them. KiCad itself never writes these
// faults; a file that holds them was edited, merged or cut by something
// else, and the layout tool must not take it as if it were whole.
#include <algorithm>
#include <string_view>
#include <cstdint>
#include <unordered_set>

#include "kicad_netlist.h"
#include "run/hash_table.h"
#include "source_position.h"

namespace zorvik {
namespace {

// A broken file can hold a fault on every pin; past this many lines the
// rest are counted in one.
constexpr size_t kMostFaultLines = ComponentPlaces::kKept;

// A net's pins compared one by one up to this many; a larger net keeps the
// pins it has seen in a set.
constexpr uint32_t kFewPins = 16;

class FaultLines {
public:
    explicit FaultLines(std::vector<std::string>& lines) : lines_(lines) {}
    ~FaultLines() {
        if (more_ > 0) {
            lines_.push_back("Error: " + std::to_string(more_) + " more fault" + (more_ == 1 ? "" : "s") +
                             " of these kinds in the netlist. Please correct this");
        }
    }
    FaultLines(const FaultLines&) = delete;
    FaultLines& operator=(const FaultLines&) = delete;

    // `what` makes the words of the fault; only the first lines are made.
    template <typename Words>
    void add(Words what) {
        if (lines_.size() < kMostFaultLines) {
            lines_.push_back("Error: " + what() + ". Please correct this");
        } else {
            ++more_;
        }
    }

    // `count` faults past the lines kept, told only in the count.
    void skip(size_t count) { more_ += count; }

private:
    std::vector<std::string>& lines_;
    size_t more_ = 0;
};

// "line 4, column 3" of byte `at`.
std::string InWords(std::string_view text, size_t at) {
    const std::string place = LineAndColumn(text.data(), std::min(at, text.size()));
    const size_t colon = place.find(':');
    return "line " + place.substr(0, colon) + ", column " + place.substr(colon + 1);
}

// The design's references, found by text in the program's hash table of
// places, sized once. Every pin asks it, so it costs little more than a pass.
class ReferenceTable {
public:
    // Sized for the components that have a reference: only they are added.
    explicit ReferenceTable(const Design& design) : places_(ReferenceOf{&design}, NamedCount(design)) {}
    // The index of the component of reference `ref`; with `add` (index
    // `index`) it is added when it is not there, and `index` comes back.
    size_t find(std::string_view ref, bool add = false, size_t index = 0) {
        const uint32_t at = add ? places_.FindOrAdd(ref, static_cast<uint32_t>(index)) : places_.Find(ref);
        return at == Places::kNone ? kNone : at;
    }
    static constexpr size_t kNone = SIZE_MAX;

private:
    static size_t NamedCount(const Design& design) {
        size_t named = 0;
        for (const Component& c : design.components) named += c.reference.length() > 0 ? 1 : 0;
        return named;
    }
    struct ReferenceOf {
        std::string_view operator()(uint32_t component) const {
            return design->view(design->components[component].reference);
        }
        const Design* design;
    };
    using Places = PlacesByText<ReferenceOf>;
    Places places_;
};

std::string PinInWords(std::string_view id, std::string_view ref) {
    return "pin " + std::string(id) + " of " + std::string(ref);
}

}  // namespace

std::optional<SourceFault> CheckKicadContent(std::string_view text, const ComponentPlaces& places, Design& design) {
    FaultLines faults(design.faults);

    // Two components of one reference would be one part on the board, with
    // the pins of both: the run stops. A component without a reference
    // cannot be placed, and is told.
    ReferenceTable references(design);
    for (size_t i = 0; i < design.components.size(); ++i) {
        const std::string_view ref = design.view(design.components[i].reference);
        if (ref.empty()) continue;
        if (const size_t first = references.find(ref, true, i); first != i) {
            return FaultAt(text, places.ofRecord[i], "reference \"" + std::string(ref) +
                                                         "\" is given to two components (the first at " +
                                                         LineAndColumn(text.data(), places.ofRecord[first]) + ")");
        }
    }
    for (const uint32_t at : places.unreferenced) {
        faults.add([&] { return "The component at " + InWords(text, at) + " has no reference"; });
    }
    faults.skip(places.unreferencedCount - places.unreferenced.size());
    // A board of nothing is written, as KiCad would hand it over, but never
    // passed off as a good one.
    if (places.offBoard > 0 && design.componentCount() == 0) {
        faults.add([] {
            return std::string("Every component of the design is kept off the board in KiCad (exclude_from_board), "
                               "so the netlist has none");
        });
    }

    // Each pin once in its net, of a component the design has, with a
    // number or a name to connect it by. A pin listed twice is the same
    // connection: it is written once.
    std::unordered_set<std::string> seen;
    uint32_t kept = 0;
    for (Net& net : design.nets) {
        const std::string_view netName = design.view(net.name);
        const uint32_t first = net.firstPin;
        const uint32_t count = net.pinCount;
        net.firstPin = kept;
        seen.clear();
        for (uint32_t k = 0; k < count; ++k) {
            const Pin pin = design.pins[first + k];
            const std::string_view ref = design.view(pin.reference);
            const std::string_view number = design.view(pin.number);
            const std::string_view id = number.empty() ? design.view(pin.name) : number;
            if (ref.empty()) {
                faults.add([&] { return "Net " + std::string(netName) + " has a pin without a reference"; });
            } else if (references.find(ref) == ReferenceTable::kNone) {
                faults.add([&] {
                    const std::string pinWords = id.empty() ? "a pin of " + std::string(ref) : PinInWords(id, ref);
                    return "Net " + std::string(netName) + " has " + pinWords + ", and the design has no component " +
                           std::string(ref);
                });
            }
            if (id.empty()) {
                if (!ref.empty()) {
                    faults.add([&] {
                        return "Net " + std::string(netName) + " has a pin of " + std::string(ref) +
                               " with neither number nor name";
                    });
                }
            } else {
                bool twice = false;
                if (count <= kFewPins) {
                    for (uint32_t j = net.firstPin; j < kept && !twice; ++j) {
                        const Pin& other = design.pins[j];
                        const std::string_view otherNumber = design.view(other.number);
                        twice = design.view(other.reference) == ref &&
                                (otherNumber.empty() ? design.view(other.name) : otherNumber) == id;
                    }
                } else {
                    // Design texts hold no line break, so it parts the two.
                    twice = !seen.insert(std::string(ref) + '\n' + std::string(id)).second;
                }
                if (twice) {
                    faults.add([&] {
                        std::string what = PinInWords(id, ref);
                        what[0] = 'P';
                        return what + " is listed twice in net " + std::string(netName) + "; it is written once";
                    });
                    continue;
                }
            }
            design.pins[kept++] = pin;
        }
        net.pinCount = kept - net.firstPin;
    }
    design.pins.resize(kept);
    return std::nullopt;
}

}  // namespace zorvik
