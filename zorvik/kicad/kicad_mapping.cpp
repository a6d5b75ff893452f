#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <string>

#include "zorvik/design/control_characters.h"
#include "kicad_netlist.h"
#include "kicad_rules.h"
#include "record_texts.h"
#include "run/memory/hash_table.h"
#include "run/memory/large_pages.h"
#include "zorvik/design/source_position.h"

namespace zorvik {
namespace {

// The part of `t` from byte `from` on.
Text Rest(Text t, size_t from) {
    return {t.offset + static_cast<uint32_t>(from), t.size - static_cast<uint32_t>(from)};
}

// Design texts from the netlist's: a text stays where it is unless KiCad's
// escapes or control characters change it; then its new form goes to the
// side store. `changed` counts the texts whose control characters were
// made blanks.
class TextStore {
public:
    explicit TextStore(Design& design) : design_(design) {}
    Text operator()(Text t) {
        bool blanked = false;
        const Text stored = make(t, blanked);
        if (blanked) ++changed_;
        return stored;
    }
    // The design text of `t`, and whether control characters were blanked.
    Text make(Text t, bool& blanked) {
        const std::string_view text = design_.view(t);
        blanked = false;
        if (!MayNeedChange(text)) return t;
        std::string plain = UnescapeKicad(text);
        blanked = BlankControlRuns(plain);
        return plain == text ? t : design_.keep(plain);
    }
    size_t changed() const { return changed_; }
    void count() { ++changed_; }

private:
    Design& design_;
    size_t changed_ = 0;
};

// The variant names, quoted, in the order of their text.
std::string VariantList(const std::set<std::string, std::less<>>& names) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "\"" : ", \"") + name + "\"";
    return list;
}

// A variant was chosen that the design does not have.
std::optional<SourceFault> CheckVariant(const std::string& variant, const std::set<std::string, std::less<>>& names) {
    if (variant.empty() || names.count(variant) != 0) return std::nullopt;
    return SourceFault{{}, "--variant \"" + variant + "\": the design has no variant of that name; " +
                               (names.empty() ? std::string("it has no variants")
                                              : "its variants: " + VariantList(names))};
}

}  // namespace

uint8_t KicadPinType(std::string_view pintype) {
    for (size_t plus = pintype.find('+'); plus != std::string_view::npos; plus = pintype.find('+', plus + 1)) {
        if (pintype.substr(plus, 11) == "+no_connect") {
            pintype = pintype.substr(0, plus);
            break;
        }
    }
    struct Row {
        std::string_view name;
        uint8_t type;
    };
    static constexpr Row rows[] = {{"input", 0},          {"bidirectional", 1}, {"output", 2},
                                   {"open_collector", 3}, {"passive", 4},       {"tri_state", 5},
                                   {"open_emitter", 6},   {"power_in", 7},      {"power_out", 7}};
    for (const Row& row : rows) {
        if (row.name == pintype) return row.type;
    }
    return 4;
}

namespace {

// KiCad 6 and later mark a symbol that is not to be placed on the board
// (its "exclude from board" attribute, KiCad 6's on_board set to no, or, from
// KiCad 9, a sheet excluded from the board) with a property of this name and
// no value. KiCad's own netlist for its board editor leaves such symbols out;
// the netlist it hands a generator keeps them with the mark, and their pins
// in the nets.
constexpr std::string_view kOffBoard = "exclude_from_board";

// (The netlist's side store is the design's: its texts are read through the
// design.)
bool IsOffBoard(const KicadNetlist& netlist, const Design& design, const KicadComponent& kc) {
    for (uint32_t i = 0; i < kc.propertyCount; ++i) {
        if (design.view(netlist.properties[kc.firstProperty + i].name) == kOffBoard) return true;
    }
    return false;
}

// What the chosen design variant sets on one component: its values of that
// variant, looked up by name (a component has a few).
class VariantValues {
public:
    VariantValues(const KicadNetlist& netlist, const Design& design, const KicadComponent& kc, std::string_view variant)
        : design_(design) {
        if (variant.empty()) return;
        for (uint32_t i = 0; i < kc.variantValueCount; ++i) {
            const KicadVariantValue& v = netlist.variantValues[kc.firstVariantValue + i];
            if (design.view(v.variant) == variant) values_.push_back(&v);
        }
    }
    // The value the variant gives field `name`; null when it keeps the base's.
    const Text* field(std::string_view name) const {
        for (const KicadVariantValue* v : values_) {
            if (v->field && design_.view(v->name) == name) return &v->value;
        }
        return nullptr;
    }
    // Whether the variant sets mark `name` (dnp, exclude_from_bom, ...):
    // 1 set, 0 cleared, -1 as the base has it.
    int mark(std::string_view name) const {
        for (const KicadVariantValue* v : values_) {
            if (!v->field && design_.view(v->name) == name) return design_.view(v->value) == "0" ? 0 : 1;
        }
        return -1;
    }
    const std::vector<const KicadVariantValue*>& all() const { return values_; }

private:
    const Design& design_;
    std::vector<const KicadVariantValue*> values_;
};

// The marks the base design writes as properties of no value; a variant
// sets others too (exclude_from_sim), which mean nothing to a board.
bool IsBaseMark(std::string_view name) {
    return name == "dnp" || name == "exclude_from_bom" || name == "exclude_from_pos_files";
}

bool IsMadeUpName(std::string_view name) {
    return name.rfind("Net-(", 0) == 0 || name.rfind("unconnected-(", 0) == 0;
}

// A net code: decimal digits only, from 0 to 2^31 - 1; -1 when it is not one.
int64_t NetCode(std::string_view code) {
    if (code.empty() || code.size() > 10) return -1;
    int64_t n = 0;
    for (const char c : code) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n > INT32_MAX ? -1 : n;
}

// The properties of one record, from `first` on in the design, where the
// first of a name wins. A few are compared one by one; a record of more
// finds its names in the program's hash table of places, so a record of
// many properties costs no more than many records of few.
class FirstNames {
public:
    FirstNames(Design& design, TextStore& store) : design_(design), store_(store), names_(NameOf{&design}) {}

    // A record of `count` properties at most starts.
    void start(Initials& initials, size_t count) {
        first_ = design_.properties.size();
        initials_ = &initials;
        many_ = count > kFew;
        names_.Clear();
        if (many_) names_.Reserve(count);
    }

    void add(Text name, Text value) {
        bool blanked = false;
        const Text stored = store_.make(name, blanked);
        if (seen(stored)) return;
        if (blanked) store_.count();
        design_.addProperty(stored, store_(value), *initials_);
    }

private:
    static constexpr size_t kFew = 8;

    struct NameOf {
        std::string_view operator()(uint32_t property) const { return design->view(design->properties[property].name); }
        const Design* design;
    };

    // Whether a property of the record is called `name`; if not, the next
    // property to be added will be, and the table knows it.
    bool seen(Text name) {
        const std::string_view wanted = design_.view(name);
        if (!many_) {
            for (size_t i = first_; i < design_.properties.size(); ++i) {
                if (design_.view(design_.properties[i].name) == wanted) return true;
            }
            return false;
        }
        const auto next = static_cast<uint32_t>(design_.properties.size());
        return names_.FindOrAdd(wanted, next) != next;
    }

    Design& design_;
    TextStore& store_;
    size_t first_ = 0;
    bool many_ = false;
    Initials* initials_ = nullptr;
    PlacesByText<NameOf> names_;
};

// Every net has a code, a number from 0 to 2^31 - 1, and no two nets share
// one: the codes of the nets, sorted with each net's place in the list.
std::optional<SourceFault> CheckNetCodes(std::string_view text, const KicadNetlist& netlist) {
    const size_t n = netlist.nets.size();
    size_t bad = n;  // the first net without a good code
    std::vector<uint64_t> codes;  // code << 32 | the net's index
    codes.reserve(n);
    for (size_t i = 0; i < n && bad == n; ++i) {
        const KicadNet& kn = netlist.nets[i];
        const int64_t code = kn.hasCode ? NetCode(netlist.view(kn.code)) : -1;
        if (code < 0) bad = i;
        else codes.push_back(uint64_t(code) << 32 | i);
    }
    std::sort(codes.begin(), codes.end());
    size_t twice = n, first = n;  // the first net whose code an earlier net has, and that net
    for (size_t k = 1, from = 0; k < codes.size(); ++k) {
        if (codes[k] >> 32 != codes[from] >> 32) {
            from = k;
        } else if ((codes[k] & 0xFFFFFFFFu) < twice) {
            twice = codes[k] & 0xFFFFFFFFu;
            first = codes[from] & 0xFFFFFFFFu;
        }
    }
    if (bad < twice) {
        const KicadNet& kn = netlist.nets[bad];
        return FaultAt(text, kn.codeAt,
                       !kn.hasCode ? std::string("a net without a code")
                                   : "net code \"" + std::string(netlist.view(kn.code)) +
                                         "\" is not a number from 0 to 2147483647");
    }
    if (twice < n) {
        return FaultAt(text, netlist.nets[twice].codeAt,
                       "net code " + std::to_string(NetCode(netlist.view(netlist.nets[twice].code))) +
                           " is given to two nets (the first at " +
                           LineAndColumn(text.data(), netlist.nets[first].codeAt) + ")");
    }
    return std::nullopt;
}

}  // namespace

std::string UnescapeKicad(std::string_view text) {
    static constexpr std::pair<std::string_view, std::string_view> escapes[] = {
        {"{slash}", "/"},  {"{backslash}", "\\"}, {"{dblquote}", "\""}, {"{quote}", "'"},
        {"{lt}", "<"},     {"{gt}", ">"},         {"{colon}", ":"},     {"{tab}", "\t"},
        {"{return}", "\n"}, {"{brace}", "{"},     {"{space}", " "},     {"{comma}", ","},
        {"{dollar}", "$"}, {"{tilde}", "~"},      {"{caret}", "^"},     {"{ampersand}", "&"},
        {"{hash}", "#"},   {"{bar}", "|"},        {"{at}", "@"},        {"{star}", "*"},
        {"{question}", "?"}, {"{percent}", "%"},
    };
    if (text.find('{') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        // "~{...}" is overbar markup, not an escape: it stays as written.
        if (OpensKicadEscape(text, i)) {
            for (const auto& [escape, plain] : escapes) {
                if (text.substr(i, escape.size()) == escape) {
                    out += plain;
                    i += escape.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

KicadNetlist::KicadNetlist(std::string_view file, std::string* sideStore)
    : file_(file), decoded_(sideStore != nullptr ? sideStore : &ownStore_) {
    // The fewest bytes a real netlist spends on each: a net with a code and
    // a name, a node with a reference and a pin, and so on.
    const size_t bytes = file.size();
    ReserveRecords(components, bytes / 64, bytes);
    ReserveRecords(fields, bytes / 24, bytes);
    ReserveRecords(properties, bytes / 24, bytes);
    ReserveRecords(nets, bytes / 16, bytes);
    ReserveRecords(nodes, bytes / 12, bytes);
}

void KicadNetlist::addComponent(const KicadComponent& c) {
    components.push_back(c);
    if (mapping != nullptr) mapping->takeComponents();
}

bool HoldsControlOnceUnescaped(std::string_view text) {
    if (!MayNeedChange(text)) return false;
    if (FirstControlCharacter(text) != std::string_view::npos) return true;
    return text.find('{') != std::string_view::npos &&
           FirstControlCharacter(UnescapeKicad(text)) != std::string_view::npos;
}

struct KicadMapping::State {
    State(const std::string& path, std::string_view text, KicadNetlist& netlist, Design& design, bool kicadNetNames,
          std::string variant, std::vector<NetRuleInput>* ruleInputs)
        : path(path), text(text), netlist(netlist), design(design), kicadNetNames(kicadNetNames),
          variant(std::move(variant)), ruleInputs(ruleInputs), store(design), names(design, store) {}

    const std::string& path;
    std::string_view text;
    KicadNetlist& netlist;
    Design& design;
    bool kicadNetNames;
    std::string variant;  // the design variant whose values the components take; empty: the base design
    std::vector<NetRuleInput>* ruleInputs;  // what the rules need of each net mapped, if anything
    std::set<std::string, std::less<>> variantsSeen;  // the names of the variants the components have
    TextStore store;
    FirstNames names;
    // The references of the parts kept off the board: neither they nor
    // their pins are written. (Copies: the side store grows.)
    std::set<std::string, std::less<>> offBoard;
    size_t offBoardParts = 0;
    // The netlist's class names that the net options could not hold, and
    // what they are written as.
    std::map<std::string, std::string> renamedClasses;
    // Their references as the design's texts are made, with the places of
    // the components: two components of one reference are refused whatever
    // their marks.
    std::vector<std::pair<std::string, uint32_t>> offBoardPlaces;
    ComponentPlaces componentPlaces;
};

namespace {

// A reference of a part kept off the board that another component has too,
// off the board or not: at the second of them in the file. Kept parts that
// share a reference among themselves are found with the design's checks.
std::optional<SourceFault> CheckOffBoardReferences(std::string_view text,
                                                   const std::vector<std::pair<std::string, uint32_t>>& offBoard,
                                                   const ComponentPlaces& kept, const Design& design) {
    if (offBoard.empty()) return std::nullopt;
    // Each such reference's first two places in the file.
    struct FirstTwo {
        uint32_t first = UINT32_MAX, second = UINT32_MAX;
        void add(uint32_t at) {
            if (at < first) {
                second = first;
                first = at;
            } else if (at < second) {
                second = at;
            }
        }
    };
    std::unordered_map<std::string_view, FirstTwo> places;
    for (const auto& [ref, at] : offBoard) places[ref].add(at);
    for (size_t i = 0; i < design.components.size(); ++i) {
        if (const auto found = places.find(design.view(design.components[i].reference)); found != places.end()) {
            found->second.add(kept.ofRecord[i]);
        }
    }
    const std::pair<const std::string_view, FirstTwo>* earliest = nullptr;
    for (const auto& entry : places) {
        if (entry.second.second != UINT32_MAX && (earliest == nullptr || entry.second.second < earliest->second.second)) {
            earliest = &entry;
        }
    }
    if (earliest == nullptr) return std::nullopt;
    return FaultAt(text, earliest->second.second,
                   "reference \"" + std::string(earliest->first) + "\" is given to two components (the first at " +
                       LineAndColumn(text.data(), earliest->second.first) + ")");
}

}  // namespace

KicadMapping::KicadMapping(const std::string& path, std::string_view text, KicadNetlist& netlist, Design& design,
                           bool kicadNetNames, std::string variant, std::vector<NetRuleInput>* ruleInputs)
    : state_(std::make_unique<State>(path, text, netlist, design, kicadNetNames, std::move(variant), ruleInputs)) {
    netlist.mapping = this;
    // Room for the smallest components a file can hold, "(comp)" and
    // "<comp/>", so that the array never grows by copying; what is never
    // used is never touched (and components that hold nothing take one
    // record a run).
    ReserveRecords(design.components, text.size() / 6 + 1, text.size());
    ReserveRecords(state_->componentPlaces.ofRecord, text.size() / 6 + 1, text.size());
    ReserveRecords(design.properties, text.size() / 24, text.size());
}

KicadMapping::~KicadMapping() { state_->netlist.mapping = nullptr; }

void KicadMapping::declareVariants(const std::vector<std::string>& names) {
    for (const std::string& name : names) state_->variantsSeen.emplace(name);
}

void KicadMapping::takeComponents() {
    State& m = *state_;
    KicadNetlist& netlist = m.netlist;
    Design& design = m.design;
    for (const KicadComponent& kc : netlist.components) {
        for (uint32_t i = 0; i < kc.variantValueCount; ++i) {
            const std::string_view name = design.view(netlist.variantValues[kc.firstVariantValue + i].variant);
            if (m.variantsSeen.find(name) == m.variantsSeen.end()) m.variantsSeen.emplace(name);
        }
        const VariantValues variant(netlist, design, kc, m.variant);
        const int offBoardMark = variant.mark(kOffBoard);
        if (offBoardMark == 1 || (offBoardMark == -1 && IsOffBoard(netlist, design, kc))) {
            // A part without a reference owns no pins: the pins that name
            // none are nobody's, and are told as they are without it.
            if (!design.view(kc.ref).empty()) {
                m.offBoard.emplace(design.view(kc.ref));
                bool blanked = false;
                m.offBoardPlaces.emplace_back(design.view(m.store.make(kc.ref, blanked)), kc.at);
            }
            ++m.offBoardParts;
            ++m.componentPlaces.offBoard;
            continue;
        }
        Component c;
        c.reference = m.store(kc.ref);
        // KiCad writes "~" for an empty value in every version of both forms.
        const Text* value = variant.field("Value");
        const Text device = value != nullptr ? *value : kc.value;
        c.device = design.view(device) == "~" ? Text{} : m.store(device);
        const Text* ownFootprint = variant.field("Footprint");
        const Text footprint = ownFootprint != nullptr ? *ownFootprint : kc.footprint;
        const size_t colon = design.view(footprint).find(':');
        c.type = m.store(colon == std::string_view::npos ? footprint : Rest(footprint, colon + 1));
        c.firstProperty = static_cast<uint32_t>(design.properties.size());
        m.names.start(c.propertyInitials, kc.fieldCount + kc.propertyCount + variant.all().size());
        for (uint32_t i = 0; i < kc.fieldCount; ++i) {
            const KicadPair& field = netlist.fields[kc.firstField + i];
            const Text* own = variant.field(design.view(field.name));
            m.names.add(field.name, own != nullptr ? *own : field.value);
        }
        for (uint32_t i = 0; i < kc.propertyCount; ++i) {
            const KicadPair& property = netlist.properties[kc.firstProperty + i];
            const std::string_view name = design.view(property.name);
            if (variant.mark(name) == 0) continue;  // a mark the variant clears
            const Text* own = variant.field(name);
            m.names.add(property.name, own != nullptr ? *own : property.value);
        }
        // What the variant sets that the base has not: a field (never the
        // value, which is the device), or a mark, a property of no value.
        for (const KicadVariantValue* v : variant.all()) {
            if (v->field && design.view(v->name) != "Value") m.names.add(v->name, v->value);
            if (!v->field && IsBaseMark(design.view(v->name)) && variant.mark(design.view(v->name)) == 1) {
                m.names.add(v->name, Text{});
            }
        }
        c.propertyCount = static_cast<uint32_t>(design.properties.size()) - c.firstProperty;
        m.componentPlaces.add(design.addComponent(c), c.reference.length() > 0, kc.at);
    }
    netlist.components.clear();
    netlist.fields.clear();
    netlist.properties.clear();
}

std::optional<SourceFault> KicadMapping::finish() {
    State& m = *state_;
    KicadNetlist& netlist = m.netlist;
    Design& design = m.design;
    TextStore& store = m.store;
    takeComponents();
    // The codes first: a bad one writes nothing.
    if (auto fault = CheckNetCodes(m.text, netlist)) return fault;
    if (auto fault = CheckOffBoardReferences(m.text, m.offBoardPlaces, m.componentPlaces, design)) return fault;

    design.schematic = std::string(netlist.view(netlist.designSource));
    design.titleblock[kTitle] = store(netlist.title);
    design.titleblock[kDate] = store(netlist.date);
    design.titleblock[kRevision] = store(netlist.rev);
    design.titleblock[kOrganization] = store(netlist.company);
    design.titleblock[kDocument] = store(netlist.source);
    for (int i = 0; i < 4; ++i) {
        design.titleblock[kAddress1 + i] = store(netlist.comments[i]);
    }

    ReserveRecords(design.nets, netlist.nets.size(), m.text.size());
    ReserveRecords(design.pins, netlist.nodes.size(), m.text.size());

    const std::set<std::string, std::less<>>& offBoard = m.offBoard;
    size_t offBoardNets = 0;
    const Text kindL = design.keep("L");
    const Text kindN = design.keep("N");
    const Text className = design.keep("Class");
    for (const KicadNet& kn : netlist.nets) {
        // A net whose every pin is on parts kept off the board is not on the board either.
        if (!offBoard.empty() && kn.nodeCount > 0 &&
            std::all_of(netlist.nodes.begin() + kn.firstNode, netlist.nodes.begin() + kn.firstNode + kn.nodeCount,
                        [&](const KicadNode& node) { return offBoard.count(design.view(node.ref)) != 0; })) {
            ++offBoardNets;
            continue;
        }
        Net n;
        const std::string_view name = design.view(kn.name);
        const bool madeUp = !m.kicadNetNames && IsMadeUpName(name);
        n.name = store(!madeUp && !name.empty() && name[0] == '/' ? Rest(kn.name, 1) : kn.name);
        n.kind = madeUp ? kindN : kindL;
        n.number = static_cast<int32_t>(NetCode(design.view(kn.code)));
        n.firstProperty = static_cast<uint32_t>(design.properties.size());
        if (const std::string_view netClass = design.view(kn.netClass); !netClass.empty() && netClass != "Default") {
            const Text stored = store(kn.netClass);
            if (const auto safe = ClassSafe(design.view(stored))) {
                m.renamedClasses.emplace(design.view(stored), *safe);
                design.addProperty(className, design.keep(*safe), n.propertyInitials);
            } else {
                design.addProperty(className, stored, n.propertyInitials);
            }
        }
        n.propertyCount = static_cast<uint32_t>(design.properties.size()) - n.firstProperty;
        n.firstPin = static_cast<uint32_t>(design.pins.size());
        for (uint32_t i = 0; i < kn.nodeCount; ++i) {
            const KicadNode& node = netlist.nodes[kn.firstNode + i];
            if (!offBoard.empty() && offBoard.count(design.view(node.ref)) != 0) continue;
            Pin p;
            p.reference = store(node.ref);
            p.number = store(node.pin);
            p.name = store(node.pinfunction);
            p.type = node.type;
            design.pins.push_back(p);
        }
        n.pinCount = static_cast<uint32_t>(design.pins.size()) - n.firstPin;
        design.nets.push_back(n);
        if (m.ruleInputs != nullptr) {
            // KiCad matches the class name as it keeps it, its escapes ("{slash}") and all.
            std::string rulesClass = UnescapeKicad(design.view(kn.netClass));
            BlankControlRuns(rulesClass);
            m.ruleInputs->push_back({std::string(name), std::move(rulesClass), false});
        }
    }
    for (const Text name : netlist.variantNames) {
        if (const std::string_view n = design.view(name); m.variantsSeen.find(n) == m.variantsSeen.end()) {
            m.variantsSeen.emplace(n);
        }
    }
    if (auto fault = CheckVariant(m.variant, m.variantsSeen)) return fault;
    if (auto fault = CheckKicadContent(m.path, m.text, m.componentPlaces, design)) return fault;
    if (store.changed() > 0) {
        const size_t at = netlist.firstControlAt == std::string_view::npos ? 0 : netlist.firstControlAt;
        const size_t n = store.changed();
        design.readerNotices.push_back(FaultLine(
            m.path, FaultAt(m.text, at,
                            std::to_string(n) + (n == 1 ? " text holds" : " texts hold") +
                                " line breaks or other control characters; each run of them is written as one blank")));
    }
    for (const auto& [name, safe] : m.renamedClasses) {
        design.readerNotices.push_back(ClassRenamedNotice(m.path, name, safe));
    }
    if (const size_t parts = m.offBoardParts; parts > 0) {
        std::string notice = m.path + ": " + std::to_string(parts) + (parts == 1 ? " component is" : " components are") +
                             " kept off the board in KiCad (exclude_from_board); " +
                             (parts == 1 ? "it is" : "they are") + " left out of the netlist with " +
                             (parts == 1 ? "its" : "their") + " pins";
        if (offBoardNets > 0) {
            notice += ", and so " + std::string(offBoardNets == 1 ? "is 1 net" : "are ") +
                      (offBoardNets == 1 ? "" : std::to_string(offBoardNets) + " nets") + " that only " +
                      (parts == 1 ? "it was" : "they were") + " on";
        }
        design.readerNotices.push_back(std::move(notice));
    }
    if (m.variant.empty() && !m.variantsSeen.empty()) {
        const std::string notice = "the design has " + std::to_string(m.variantsSeen.size()) +
                                   (m.variantsSeen.size() == 1 ? " variant (" : " variants (") +
                                   VariantList(m.variantsSeen) + "); the base design is written, as KiCad's board netlist means it; --variant NAME writes a variant's";
        design.readerNotices.push_back(m.path + ": " + notice);
    }
    return std::nullopt;
}

}  // namespace zorvik
