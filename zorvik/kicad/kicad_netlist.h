// KiCad netlists, in either of the two forms KiCad writes (s-expression and
// XML), read into one neutral form and mapped from there onto a Design.
//
// The neutral form holds no text of its own: each of its texts is a Text
// (design.h) that points into the file's bytes, or, where the form's own
// escapes ("\"" in an s-expression, "&amp;" in XML) had to be undone, into
// its side store, which is the design's own when it is read for a design.
//
// While a design is read, each component is mapped onto the design as soon
// as the reader has it (KicadMapping), and the neutral form keeps none: a
// file of many small components holds them once in memory, not twice.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zorvik/design/design.h"
#include "run/text/source_fault.h"

namespace zorvik {

struct KicadPair {
    Text name;
    Text value;
};

// What a design variant (KiCad 10) sets on a component where it differs
// from the base design: a field (Value, Footprint, MPN, ...) to a text, or
// a mark (dnp, exclude_from_bom, exclude_from_board, ...) to "1" or "0".
struct KicadVariantValue {
    Text variant;
    Text name;
    Text value;
    bool field = false;
};

struct KicadComponent {
    uint32_t at = 0;  // the reference's place in the file; without one, the component's
    Text ref;
    Text value;
    Text footprint;
    uint32_t firstField = 0, fieldCount = 0;        // in KicadNetlist::fields
    uint32_t firstProperty = 0, propertyCount = 0;  // in KicadNetlist::properties
    uint32_t firstVariantValue = 0, variantValueCount = 0;  // in KicadNetlist::variantValues
};

struct KicadNode {
    Text ref;
    Text pin;
    Text pinfunction;
    uint8_t type = 4;  // the pin type, as Pin::type
};

struct KicadNet {
    Text code;
    bool hasCode = false;
    uint32_t codeAt = 0;  // the code's place in the file, or the net's without one
    Text name;
    Text netClass;
    uint32_t firstNode = 0, nodeCount = 0;  // in KicadNetlist::nodes
};

class KicadMapping;
struct NetRuleInput;

struct KicadNetlist {
    Text designSource;  // the root schematic's path, as the design names it
    Text title, date, rev, company, source;
    Text comments[4];
    // The components read and not yet mapped (with a mapping, none once
    // each is read), and the fields and properties of those components.
    std::vector<KicadComponent> components;
    std::vector<KicadPair> fields;      // each component's fields, in a row
    std::vector<KicadPair> properties;  // each component's properties, in a row
    std::vector<KicadVariantValue> variantValues;  // each component's variant values, in a row
    std::vector<Text> variantNames;  // the design's list of its variants, (variants (variant (name ...)))
    std::vector<KicadNet> nets;
    std::vector<KicadNode> nodes;
    // Where, as written, the first control character lies of the first text
    // (in the order the reader takes them) that holds one once KiCad's
    // escapes are undone: the reader notes it as it takes the text, or the
    // text's start where it cannot be seen as written; npos when no text does.
    size_t firstControlAt = std::string_view::npos;
    // What takes each component as it is read; none: they stay in `components`.
    KicadMapping* mapping = nullptr;

    // Room for the records a file of this size is likely to hold, so that
    // the arrays seldom grow by copying; what is never used is never touched.
    // The texts whose escapes are undone go to `sideStore`, or with none to
    // the netlist's own.
    explicit KicadNetlist(std::string_view file, std::string* sideStore = nullptr);
    KicadNetlist(const KicadNetlist&) = delete;
    KicadNetlist& operator=(const KicadNetlist&) = delete;

    std::string_view view(Text t) const {
        const char* store = (t.size & Text::kInSideStore) ? decoded_->data() : file_.data();
        return std::string_view(store + t.offset, t.length());
    }
    // The reader has read a component, whose fields and properties are the
    // last in their arrays.
    void addComponent(const KicadComponent& c);
    // A text of the file, as it stands at [at, at + size).
    static Text inFile(size_t at, size_t size) { return {static_cast<uint32_t>(at), static_cast<uint32_t>(size)}; }
    // Appends `text` to the decoded texts.
    Text keep(std::string_view text) { return Text::AppendedTo(*decoded_, text); }

private:
    std::string_view file_;
    std::string ownStore_;
    std::string* decoded_;  // texts that held the form's own escapes, undone
};

// KiCad's pin types onto ours: input 0, bidirectional 1, output 2, open
// collector 3, passive 4, tri-state 5, open emitter 6, power 7.
uint8_t KicadPinType(std::string_view pintype);

// Each reader takes the whole file, and on failure gives the first fault
// in it, its place and words.
std::optional<SourceFault> ReadKicadSexpr(std::string_view text, KicadNetlist& netlist);
std::optional<SourceFault> ReadKicadXml(std::string_view text, KicadNetlist& netlist);

// Maps the netlist onto the design the library serves, as it is read:
// components, nets, pins and the titleblock, with KiCad's text escapes
// undone. The netlist's side store must be the design's (`unescaped`). Each
// run of control characters in a text becomes one blank (multi-line field
// texts are common), which `design.readerNotices` then tells. A net code
// that is missing, not a number from 0 to 2^31 - 1, or given twice stops
// the read: a made-up number could join two nets. `text` is the file, for
// places, and `path` its name in the notices.
// KiCad's unnamed nets become nets without a name (written by their number)
// unless `kicadNetNames`, when they keep KiCad's name like any other net.
// Components KiCad keeps off the board (a property "exclude_from_board") are
// left out, with their pins, and so is a net of no other pins; a line of
// `design.readerNotices` says how many.
// With a `variant`, each component takes what that design variant sets:
// its fields (the value, the footprint, part numbers) and its marks (DNP,
// off the board, out of the BOM); a name the design has no variant of stops
// the read with the names it has. Without one, the base design is mapped,
// and a notice names the variants there are.
// With `ruleInputs`, what the project's rules need of each net is added to
// it as the net is mapped, one for each of the design's nets.
class KicadMapping {
public:
    // Sets itself as the netlist's mapping.
    KicadMapping(const std::string& path, std::string_view text, KicadNetlist& netlist, Design& design,
                 bool kicadNetNames = false, std::string variant = {},
                 std::vector<NetRuleInput>* ruleInputs = nullptr);
    ~KicadMapping();
    KicadMapping(const KicadMapping&) = delete;
    KicadMapping& operator=(const KicadMapping&) = delete;

    // Variants the design's project declares, known besides those the
    // netlist names: a variant whose every change the netlist leaves out
    // (KiCad 10 writes a variant's board mark into neither form) is named by
    // no component, and the XML form lists none. Before `finish`.
    void declareVariants(const std::vector<std::string>& names);
    // Maps the components read so far and empties the netlist's arrays of them.
    void takeComponents();
    // Once the file is read: the rest of the design, and its checks.
    std::optional<SourceFault> finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// What the mapped design holds that KiCad never writes for a correct board:
// two components of one reference stop the read (the board would get one
// part with the pins of both); a component without a reference, a pin of no
// component, a pin without number and name, and a pin in two nets become
// lines of `design.faults`. A pin that stands more than once in one net,
// which KiCad writes, is kept once, and one line of `design.readerNotices`
// (naming `path`) says how many repeats were dropped. `places` says where in
// `text` the components stand.
struct ComponentPlaces {
    std::vector<uint32_t> ofRecord;      // each of the design's component records
    std::vector<uint32_t> unreferenced;  // the first kKept components without a reference
    size_t unreferencedCount = 0;        // all of them
    size_t offBoard = 0;                 // the components kept off the board, which have no record
    static constexpr size_t kKept = 100;  // no more fault lines are written

    void add(bool newRecord, bool hasReference, uint32_t at) {
        if (newRecord) ofRecord.push_back(at);
        if (hasReference) return;
        if (unreferenced.size() < kKept) unreferenced.push_back(at);
        ++unreferencedCount;
    }
};
std::optional<SourceFault> CheckKicadContent(std::string_view path, std::string_view text, const ComponentPlaces& places,
                                             Design& design);

// The part properties the netlist quotes that hold a single quote, each
// written made safe with an error line: once --part-number-field has filled
// "Part Number" from fields that CheckKicadContent does not look at.
void CheckTakenPartNumbers(Design& design);

// "{slash}" to "/" and KiCad's other escapes; anything else stays as written.
std::string UnescapeKicad(std::string_view text);

// Whether `text` holds a control character as it stands or once KiCad's
// escapes ("{return}", "{tab}") are undone.
bool HoldsControlOnceUnescaped(std::string_view text);

// Whether one of KiCad's escapes opens at `text[i]`, a '{': not after a '~',
// which makes "~{...}" overbar markup.
inline bool OpensKicadEscape(std::string_view text, size_t i) { return text[i] == '{' && (i == 0 || text[i - 1] != '~'); }
// Whether KiCad's escape of a control character, "{return}" or "{tab}", opens at `text[i]`.
inline bool ControlEscapeAt(std::string_view text, size_t i) {
    return OpensKicadEscape(text, i) && (text.compare(i, 8, "{return}") == 0 || text.compare(i, 5, "{tab}") == 0);
}

}  // namespace zorvik
