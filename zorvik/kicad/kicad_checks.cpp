// What a mapped KiCad netlist may hold and still make a board, checked on
// the texts as the netlist will carry them. KiCad itself never writes these
// faults for a correct board; a file that holds them was edited, merged or
// cut by something else, or its schematic joins what must stay apart, and
// the layout tool must not take it as if it were whole.
#include <algorithm>
#include <string_view>
#include <cstdint>
#include <utility>

#include <absl/container/flat_hash_map.h>

#include "kicad_netlist.h"
#include "record_texts.h"
#include "run/memory/hash_table.h"
#include "run/format/log_lines.h"
#include "run/format/netlist_words.h"
#include "zorvik/design/source_position.h"

namespace zorvik {
namespace {

// A broken file can hold a fault on every pin; past this many lines the
// rest are counted in one.
constexpr size_t kMostFaultLines = ComponentPlaces::kKept;


class FaultLines {
public:
    explicit FaultLines(std::vector<std::string>& lines) : lines_(lines) {}
    ~FaultLines() {
        if (more_ > 0) {
            lines_.push_back(LogLineText(LogLineKind::Error, std::to_string(more_), " more fault", more_ == 1 ? "" : "s",
                                         " of these kinds in the netlist."));
        }
    }
    FaultLines(const FaultLines&) = delete;
    FaultLines& operator=(const FaultLines&) = delete;

    // `what` makes the words of the fault; only the first lines are made.
    template <typename Words>
    void add(Words what) {
        if (lines_.size() < kMostFaultLines) {
            lines_.push_back(LogLineText(LogLineKind::Error, what(), "."));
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

// A net by its name, or by its number when it has none.
std::string NetInWords(const Design& design, const Net& net) {
    const std::string_view name = design.view(net.name);
    return name.empty() ? "number " + std::to_string(net.number) : std::string(name);
}

// A pin by its component's index and its number (or name); each pin's net.
using PinKey = std::pair<size_t, std::string_view>;
using PinNets = absl::flat_hash_map<PinKey, uint32_t>;

// Whether the netlist writes the value of part property `name` between
// quotes: the attributes' and the articles' properties, in either case.
bool IsQuotedProperty(std::string_view name) {
    const auto same = [name](std::string_view known) {
        if (known.size() != name.size()) return false;
        for (size_t i = 0; i < known.size(); ++i) {
            const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
            if (lower(known[i]) != lower(name[i])) return false;
        }
        return true;
    };
    for (const std::string_view known : AttributePropertyNames) {
        if (same(known)) return true;
    }
    for (const std::string_view known : ArticlePropertyNames) {
        if (same(known)) return true;
    }
    return false;
}

// Each KiCad text the netlist writes where a character of it would end the
// text, the item or the record early: the text is written made safe
// (record_texts.h), and the fault names the part or net and what is written.
// The words of a text that would end early: what it is, the text, what it
// holds and what is written.
std::string Told(std::string_view what, std::string_view text, std::string_view holds, std::string_view safe) {
    return std::string(what) + " \"" + std::string(text) + "\" holds " + std::string(holds) +
           ", which would end it early in the netlist; it is written \"" + std::string(safe) + "\"";
}
constexpr std::string_view kQuote = "a single quote";

// The component's part properties that the netlist quotes, made safe.
void CheckQuotedProperties(Design& design, const Component& c, const std::string& name, FaultLines& faults) {
    for (uint32_t i = c.firstProperty; i < c.firstProperty + c.propertyCount; ++i) {
        Property& p = design.properties[i];
        const std::string_view text = design.view(p.value);
        if (text.find('\'') == std::string_view::npos || !IsQuotedProperty(design.view(p.name))) continue;
        const std::string safe = *QuotedSafe(text);
        faults.add([&] {
            return Told("The field " + std::string(design.view(p.name)) + " of " + name, text, kQuote, safe);
        });
        p.value = design.keep(safe);
    }
}

// A component's name in the words of a fault.
std::string ComponentName(const Design& design, const Component& c) {
    const std::string_view ref = design.view(c.reference);
    return ref.empty() ? std::string("a component without reference") : std::string(ref);
}

void CheckRecordTexts(Design& design, FaultLines& faults) {
    for (Component& c : design.components) {
        const std::string_view ref = design.view(c.reference);
        const std::optional<std::string> safeRef = QuotedSafe(ref);
        const std::string name = ComponentName(design, c);
        if (safeRef) faults.add([&] { return Told("The reference", name, kQuote, *safeRef); });
        for (const auto& entry : {std::pair{&c.device, "value"}, std::pair{&c.type, "footprint"}}) {
            Text* const field = entry.first;
            const char* const words = entry.second;
            const std::string_view text = design.view(*field);
            if (const auto safe = QuotedSafe(text)) {
                faults.add([&] { return Told("The " + std::string(words) + " of " + name, text, kQuote, *safe); });
                *field = design.keep(*safe);
            }
        }
        CheckQuotedProperties(design, c, name, faults);
        if (safeRef) c.reference = design.keep(*safeRef);
    }
    for (Net& net : design.nets) {
        if (const auto safe = NetNameSafe(design.view(net.name))) {
            faults.add([&] {
                return Told("The net name", design.view(net.name), "\" : \" or \" (option='\"", *safe);
            });
            net.name = design.keep(*safe);
        }
        for (uint32_t k = net.firstPin; k < net.firstPin + net.pinCount; ++k) {
            Pin& pin = design.pins[k];
            // The number, or the name that stands in for a missing one.
            Text& id = design.view(pin.number).empty() ? pin.name : pin.number;
            if (const auto safe = PinSafe(design.view(id))) {
                faults.add([&] {
                    return Told("A pin of " + std::string(design.view(pin.reference)) + " in net " +
                                    std::string(design.view(net.name)),
                                design.view(id), "\"; \" or a single quote", *safe);
                });
                id = design.keep(*safe);
            }
            // The reference as its component's was written.
            if (const auto safe = QuotedSafe(design.view(pin.reference))) pin.reference = design.keep(*safe);
        }
    }
}

}  // namespace

std::optional<SourceFault> CheckKicadContent(std::string_view path, std::string_view text, const ComponentPlaces& places,
                                             Design& design) {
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

    // Each pin of a component the design has, with a number or a name to
    // connect it by, and in one net only. KiCad writes a pin more than once
    // in its net for a correct board (a pad number that several pads share, a
    // pin that the units of one part share): it is the same connection and
    // is written once. A pin in two nets would join them on the board.
    PinNets pinNets;
    pinNets.reserve(design.pins.size());
    size_t repeats = 0;
    uint32_t kept = 0;
    for (uint32_t netIndex = 0; netIndex < design.nets.size(); ++netIndex) {
        Net& net = design.nets[netIndex];
        const std::string_view netName = design.view(net.name);
        const uint32_t first = net.firstPin;
        const uint32_t count = net.pinCount;
        net.firstPin = kept;
        for (uint32_t k = 0; k < count; ++k) {
            const Pin pin = design.pins[first + k];
            const std::string_view ref = design.view(pin.reference);
            const std::string_view number = design.view(pin.number);
            const std::string_view id = number.empty() ? design.view(pin.name) : number;
            const size_t component = ref.empty() ? ReferenceTable::kNone : references.find(ref);
            if (ref.empty()) {
                faults.add([&] { return "Net " + std::string(netName) + " has a pin without a reference"; });
            } else if (component == ReferenceTable::kNone) {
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
            } else if (component != ReferenceTable::kNone) {
                const auto emplaced = pinNets.try_emplace(PinKey{component, id}, netIndex);
                const auto place = emplaced.first;
                const bool added = emplaced.second;
                if (!added && place->second == netIndex) {
                    ++repeats;
                    continue;
                }
                if (!added) {
                    faults.add([&] {
                        std::string what = PinInWords(id, ref);
                        what[0] = 'P';
                        return what + " is in net " + NetInWords(design, design.nets[place->second]) +
                               " and in net " + NetInWords(design, net) +
                               "; the board would join the two nets through it";
                    });
                }
            }
            design.pins[kept++] = pin;
        }
        net.pinCount = kept - net.firstPin;
    }
    if (repeats > 0) {
        design.readerNotices.push_back(
            std::string(path) + ": " + std::to_string(repeats) +
            (repeats == 1 ? " pin entry repeats a pin" : " pin entries repeat a pin") +
            " already in its net, as KiCad writes a pad number that several pads share or a pin that the units of "
            "one part share; each pin is written once in its net");
    }
    design.pins.resize(kept);
    CheckRecordTexts(design, faults);
    return std::nullopt;
}

void CheckTakenPartNumbers(Design& design) {
    FaultLines faults(design.faults);
    for (const Component& c : design.components) CheckQuotedProperties(design, c, ComponentName(design, c), faults);
}

}  // namespace zorvik
