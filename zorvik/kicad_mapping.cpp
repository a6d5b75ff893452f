/*
 * Maps a read KicadNetlist onto a Design. Every net code is checked before anything is stored, so
 * a failing map adds nothing to the design. Then the titleblock, each component with its fields
 * and properties, and each net with its class and pins are stored through a TextStore, which
 * appends to design.unescaped and counts the texts it blanked. When it blanked any, the place the
 * reader noted with note() is refined by FirstControlPlace for the notice.
 */
#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "control_characters.h"
#include "kicad_netlist.h"
#include "source_position.h"

namespace zorvik {
namespace {

// The offset is the side store's length before the append; the length carries the
// Text::kInSideStore flag, marking the text as held in design.unescaped.
Text Store(Design& design, std::string_view text) {
    Text t{static_cast<uint32_t>(design.unescaped.size()),
           static_cast<uint32_t>(text.size()) | Text::kInSideStore};
    design.unescaped.append(text);
    return t;
}

// Stores a design text with its escapes undone and each run of control
// characters made one blank, counting the texts so changed.
class TextStore {
public:
    explicit TextStore(Design& design) : design_(design) {}
    Text operator()(std::string_view escaped) {
        // Escapes are undone before the blanking, so a "{return}" becomes a line break and then a
        // blank, like a raw one.
        std::string text = UnescapeKicad(escaped);
        if (BlankControlRuns(text)) ++changed_;
        return Store(design_, text);
    }
    size_t changed() const { return changed_; }

private:
    Design& design_;
    size_t changed_ = 0;
};

// KiCad's pin types onto ours: input 0, bidirectional 1, output 2, open
// collector 3, passive 4, tri-state 5, open emitter 6, power 7.
uint8_t PinType(std::string_view pintype) {
    // "passive+no_connect" is read as "passive", giving 4.
    if (const size_t plus = pintype.find("+no_connect"); plus != std::string_view::npos) {
        pintype = pintype.substr(0, plus);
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
    // Any other text, the empty one included, is taken as passive.
    return 4;
}

bool IsMadeUpName(std::string_view name) {
    return name.rfind("Net-(", 0) == 0 || name.rfind("unconnected-(", 0) == 0;
}

// A net code: decimal digits only, from 0 to 2^31 - 1; -1 when it is not one.
int64_t NetCode(std::string_view code) {
    // Ten digits always fit an int64, so from_chars cannot fail here: "2147483648" gives -1, "007"
    // gives 7, and "-1" or "+5" fail the digit test.
    if (code.empty() || code.size() > 10 || code.find_first_not_of("0123456789") != std::string_view::npos) return -1;
    int64_t n = 0;
    std::from_chars(code.data(), code.data() + code.size(), n);
    return n > INT32_MAX ? -1 : n;
}

void AddProperty(Design& design, TextStore& store, Initials& initials, std::vector<std::string>& seen,
                 const std::string& name, const std::string& value) {
    // Names are compared with escapes undone and control runs blanked, so "A{slash}B" and "A/B"
    // are one; the first wins, and as fields come before properties, a field beats a property of
    // its name.
    std::string unescapedName = UnescapeKicad(name);
    BlankControlRuns(unescapedName);
    if (std::find(seen.begin(), seen.end(), unescapedName) != seen.end()) return;
    seen.push_back(unescapedName);
    // Stored only after the check, so a skipped duplicate adds nothing to the side store or the
    // changed count.
    const Text stored = store(name);
    design.addProperty(stored, store(value), initials);
}

// Where, in the text written at `at` in the file, the first character lies
// that becomes a control character: a raw one, an escape ("\n", "&#10;")
// or KiCad's {return} or {tab}. The text's start when none is seen before
// the text ends as written (a quote for a quoted text or an XML attribute,
// '<' for XML content, a parenthesis or blank for a bare atom).
size_t FirstControlPlace(std::string_view file, size_t at) {
    if (at >= file.size()) return at;
    char quote = '\0';
    size_t i = at;
    // The kind of text is judged from the bytes around `at`: a double quote at `at` opens an
    // s-expression string, a quote just before it an XML attribute value, and anything else is a
    // bare atom or XML content.
    if (file[at] == '"') {
        quote = '"';  // an s-expression text, from its opening quote
        ++i;
    } else if (at > 0 && (file[at - 1] == '"' || file[at - 1] == '\'')) {
        quote = file[at - 1];  // an XML attribute's value
    }
    const bool xmlAttribute = quote != '\0' && file[at] != '"';
    for (; i < file.size(); ++i) {
        const auto c = static_cast<unsigned char>(file[i]);
        if (quote != '\0' ? c == static_cast<unsigned char>(quote)
                           : (c == '<' || c == '(' || c == ')' || c == ' ')) {
            break;
        }
        if (IsControlCharacter(c)) {
            // XML makes a tab or line end in an attribute a blank.
            if (!(xmlAttribute && (c == '\t' || c == '\n' || c == '\r'))) return i;
            continue;
        }
        const std::string_view rest = file.substr(i);
        // Backslash escapes count only inside an s-expression string.
        if (c == '\\' && quote == '"' && !xmlAttribute && rest.size() > 1) {
            if (rest[1] == 'n' || rest[1] == 'r') return i;
            ++i;  // \" and \\ are not the text's end
            continue;
        }
        // A reference counts only when it parses to a number below 0x20, as "&#10;" or "&#x9;";
        // otherwise the scan goes on at the next byte.
        if (c == '&' && rest.substr(0, 2) == "&#") {
            const bool hex = rest.size() > 2 && rest[2] == 'x';
            unsigned code = 0;
            const char* first = rest.data() + (hex ? 3 : 2);
            const auto [end, ec] = std::from_chars(first, rest.data() + rest.size(), code, hex ? 16 : 10);
            if (ec == std::errc() && end != first && code < 0x20) return i;
            continue;
        }
        // The i == 0 test keeps file[i - 1] in range; after '~' the brace is overbar markup.
        if (c == '{' && (i == 0 || file[i - 1] != '~') &&
            (rest.substr(0, 8) == "{return}" || rest.substr(0, 5) == "{tab}")) {
            return i;
        }
    }
    return at;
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
    // Without a '{' no escape can occur, so the text is copied as it is.
    if (text.find('{') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        // "~{...}" is overbar markup, not an escape: it stays as written.
        if (text[i] == '{' && (i == 0 || text[i - 1] != '~')) {
            for (const auto& [escape, plain] : escapes) {
                // The index moves past a matched escape, so the '{' that "{brace}" gives is never
                // read again: "{brace}slash}" becomes "{slash}".
                if (text.substr(i, escape.size()) == escape) {
                    out += plain;
                    i += escape.size();
                    replaced = true;
                    break;
                }
            }
        }
        // Anything else, an unknown "{name}" included, is copied byte by byte.
        if (!replaced) out += text[i++];
    }
    return out;
}

std::string KicadNetlist::note(std::string value, size_t at) {
    // Only the first such text is kept; once firstControlAt is set, later texts are not scanned.
    if (firstControlAt == std::string_view::npos && !value.empty()) {
        bool holds = FirstControlCharacter(value) != std::string_view::npos;
        // The unescaped copy is made only when no raw control character is present and a '{' could
        // start an escape such as "{tab}".
        if (!holds && value.find('{') != std::string::npos) {
            holds = FirstControlCharacter(UnescapeKicad(value)) != std::string_view::npos;
        }
        if (holds) firstControlAt = at;
    }
    return value;
}

bool MapKicadNetlist(const std::string& path, std::string_view text, const KicadNetlist& netlist, Design& design,
                     std::string& error, bool kicadNetNames) {
    const auto place = [&](size_t at) { return path + ":" + LineAndColumn(text.data(), std::min(at, text.size())); };
    // The codes first: a bad one writes nothing.
    std::unordered_map<int64_t, size_t> codes;  // code, place of its first net
    codes.reserve(netlist.nets.size());
    for (const KicadNet& kn : netlist.nets) {
        if (!kn.hasCode) {
            error = place(kn.codeAt) + ": a net without a code";
            return false;
        }
        const int64_t code = NetCode(kn.code);
        if (code < 0) {
            error = place(kn.codeAt) + ": net code \"" + kn.code + "\" is not a number from 0 to 2147483647";
            return false;
        }
        // emplace keeps the first net's place, so the error names both; "5" and "05" both give 5
        // and clash.
        const auto [first, added] = codes.emplace(code, kn.codeAt);
        if (!added) {
            error = place(kn.codeAt) + ": net code " + std::to_string(code) + " is given to two nets (the first at " +
                    LineAndColumn(text.data(), first->second) + ")";
            return false;
        }
    }

    TextStore store(design);

    design.titleblock[kTitle] = store(netlist.title);
    design.titleblock[kDate] = store(netlist.date);
    design.titleblock[kRevision] = store(netlist.rev);
    design.titleblock[kOrganization] = store(netlist.company);
    design.titleblock[kDocument] = store(netlist.source);
    for (int i = 0; i < 4; ++i) {
        design.titleblock[kAddress1 + i] = store(netlist.comments[i]);
    }

    std::vector<std::string> seen;
    for (const KicadComponent& kc : netlist.components) {
        Component c;
        c.reference = store(kc.ref);
        c.device = store(kc.value);
        // The part before the first ':' is dropped: "Lib:R_0603" gives "R_0603", "A:B:C" gives
        // "B:C", and a footprint without ':' is kept whole.
        const size_t colon = kc.footprint.find(':');
        c.type = store(colon == std::string::npos ? kc.footprint : kc.footprint.substr(colon + 1));
        // A component's properties lie together in design.properties: the first is the size before
        // its calls, the count is how many those calls appended.
        c.firstProperty = static_cast<uint32_t>(design.properties.size());
        seen.clear();
        for (const auto& [name, text] : kc.fields) AddProperty(design, store, c.propertyInitials, seen, name, text);
        for (const auto& [name, value] : kc.properties) AddProperty(design, store, c.propertyInitials, seen, name, value);
        c.propertyCount = static_cast<uint32_t>(design.properties.size()) - c.firstProperty;
        design.components.push_back(c);
    }

    // Stored once and shared by every net, through Store so they never count as changed texts.
    const Text kindL = Store(design, "L");
    const Text kindN = Store(design, "N");
    for (const KicadNet& kn : netlist.nets) {
        Net n;
        const bool madeUp = !kicadNetNames && IsMadeUpName(kn.name);
        std::string_view name = kn.name;
        // "/power/VCC" is stored as "power/VCC"; only the first '/' is removed.
        if (!madeUp && !name.empty() && name[0] == '/') name.remove_prefix(1);
        n.name = store(name);
        n.kind = madeUp ? kindN : kindL;
        // The code passed NetCode in the first loop, so it lies within 0 to INT32_MAX and the cast
        // keeps it.
        n.number = static_cast<int32_t>(NetCode(kn.code));
        n.firstProperty = static_cast<uint32_t>(design.properties.size());
        // An empty class or "Default" adds no property; any other becomes one named "Class".
        if (!kn.netClass.empty() && kn.netClass != "Default") {
            const Text name = Store(design, "Class");
            design.addProperty(name, store(kn.netClass), n.propertyInitials);
        }
        n.propertyCount = static_cast<uint32_t>(design.properties.size()) - n.firstProperty;
        n.firstPin = static_cast<uint32_t>(design.pins.size());
        for (const KicadNode& node : kn.nodes) {
            Pin p;
            p.reference = store(node.ref);
            p.number = store(node.pin);
            p.name = store(node.pinfunction);
            p.type = PinType(node.pintype);
            design.pins.push_back(p);
        }
        n.pinCount = static_cast<uint32_t>(design.pins.size()) - n.firstPin;
        design.nets.push_back(n);
    }
    if (store.changed() > 0) {
        // With no place noted the notice points at the file's start; otherwise FirstControlPlace
        // moves it onto the first control character within that text.
        const size_t at = netlist.firstControlAt == std::string_view::npos
                              ? 0 : FirstControlPlace(text, netlist.firstControlAt);
        const size_t n = store.changed();
        // Every stored text counts, property names included, so a field with line breaks in both
        // name and text counts twice.
        design.readerNotice = place(at) + ": " + std::to_string(n) + (n == 1 ? " text holds" : " texts hold") +
                              " line breaks or other control characters; each run of them is written as one blank";
    }
    return true;
}

}  // namespace zorvik
