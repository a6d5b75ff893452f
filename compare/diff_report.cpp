/*
 * Writes a NetlistDifference as a report, either as plain text or as one JSON object. Texts holds
 * references to the two netlists that d points to, and reads net names, pin lists and component
 * records from them. Component and option changes are not stored in the difference:
 * ComponentChanges and OptionChanges run again for each changed record while the report is
 * written. The text report writes only the sections that have entries, in a fixed order. The JSON
 * report writes every key, with [] for each empty list.
 */
#include "compare/diff_report.h"

#include <ostream>

#include "run/text/escaped_text.h"
#include "run/format/netlist_words.h"
#include "run/text/utf8.h"

namespace compare {
namespace {

// An absent value prints as (none). This keeps an empty string, which prints as '', apart from a
// field that is missing on one side.
std::string Quoted(const std::optional<std::string>& value) {
    return value ? "'" + EscapedText(*value) + "'" : std::string("(none)");
}

// For example, Heading(out, "nets added", 3) writes "nets added (3):".
void Heading(std::ostream& out, const char* title, size_t count) {
    out << title << " (" << count << "):\n";
}

// The texts the report quotes, read from the two netlists.
struct Texts {
    // Holds references to the netlists, not copies, so a Texts must not outlive the netlists that
    // d points to.
    explicit Texts(const NetlistDifference& d) : a(*d.before), b(*d.after) {}

    std::string NameA(uint32_t net) const { return std::string(a.view(a.nets[net].name)); }
    std::string NameB(uint32_t net) const { return std::string(b.view(b.nets[net].name)); }
    // A component's record as the netlist writes it: art='...',dev='...',typ='...'.
    static std::string Describe(const Netlist& n, uint32_t component) {
        const Component& c = n.components[component];
        std::string s;
        // The art part is written only when the component has an article, so a record without one
        // starts at dev.
        if (c.hasArticle) {
            s.append(ArticleOpening).append(n.view(c.article())).append(TextQuote).append(ItemComma);
        }
        s.append(DeviceOpening).append(n.view(c.device())).append(TypeAfterDevice).append(n.view(c.type()));
        return s.append(TextQuote);
    }
    // A net's pins are one run of places in the netlist, from first to first+count-1. A count of 0
    // gives an empty list.
    static std::vector<std::string> PinsOf(const Netlist& n, uint32_t net) {
        std::vector<std::string> pins;
        const Run run = n.nets[net].pins;
        for (uint32_t p = run.first; p < run.first + run.count; ++p) pins.push_back(PinText(n, p));
        return pins;
    }
    template <typename Name>
    static std::vector<std::string> Names(const std::vector<uint32_t>& nets, Name name) {
        std::vector<std::string> names;
        for (const uint32_t net : nets) names.push_back(name(net));
        return names;
    }
    std::vector<std::string> NamesA(const std::vector<uint32_t>& nets) const {
        return Names(nets, [this](uint32_t net) { return NameA(net); });
    }
    std::vector<std::string> NamesB(const std::vector<uint32_t>& nets) const {
        return Names(nets, [this](uint32_t net) { return NameB(net); });
    }

    const Netlist& a;
    const Netlist& b;
};

// Escapes each name and puts the separator only between names: ["A","B"] joined with ", " gives
// "A, B", and an empty list gives "".
std::string Joined(const std::vector<std::string>& names, const char* separator) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : separator) + EscapedText(n);
    return s;
}

void WriteChange(std::ostream& out, const FieldChange& c) {
    // A header change with no subject and the field "header" means the whole header is on one side
    // only. Which side it is follows from whether before holds a value.
    if (c.subject.empty() && c.field == "header") {
        out << "  header: only in the " << (c.before ? "old" : "new") << " netlist\n";
        return;
    }
    // Writes the subject prefix only when there is a subject, for example "  R1: dev 'X' -> 'Y'".
    out << "  " << (c.subject.empty() ? "" : EscapedText(c.subject) + ": ") << c.field << " " << Quoted(c.before) << " -> "
        << Quoted(c.after) << "\n";
}

// The changes of each of `records`, `count` in all.
template <typename Record, typename Changes>
void WriteChanges(std::ostream& out, const char* title, const std::vector<Record>& records, size_t count,
                  Changes changesOf) {
    // The count is passed in separately because the heading counts field changes summed over all
    // records, while records holds one entry per changed component or net.
    if (records.empty()) return;
    Heading(out, title, count);
    for (const Record& r : records) {
        for (const FieldChange& c : changesOf(r)) WriteChange(out, c);
    }
}

// m.from indexes the old netlist's nets, and m.to and m.pin index the new netlist, so each name is
// read from its own side.
void WriteMoves(std::ostream& out, const Texts& t, const std::vector<PinMove>& moves, const char* indent) {
    for (const PinMove& m : moves) {
        out << indent << EscapedText(PinText(t.b, m.pin)) << ": " << EscapedText(t.NameA(m.from)) << " -> "
            << EscapedText(t.NameB(m.to)) << "\n";
    }
}

void WriteNets(std::ostream& out, const char* title, const Netlist& n, const std::vector<uint32_t>& nets) {
    if (nets.empty()) return;
    Heading(out, title, nets.size());
    for (const uint32_t net : nets) {
        out << "  " << EscapedText(n.view(n.nets[net].name)) << ": " << Joined(Texts::PinsOf(n, net), " ") << "\n";
    }
}

void WritePinsOnNets(std::ostream& out, const char* title, const char* word, const Netlist& n,
                     const std::vector<uint32_t>& pins) {
    if (pins.empty()) return;
    Heading(out, title, pins.size());
    // NetOfEachPin is built once per section, not once per pin. The early return above means it is
    // built only when there are pins to list.
    const std::vector<uint32_t> netOf = NetOfEachPin(n);
    for (const uint32_t p : pins) {
        out << "  " << EscapedText(PinText(n, p)) << " " << word << " " << EscapedText(n.view(n.nets[netOf[p]].name)) << "\n";
    }
}

void WriteComponents(std::ostream& out, const char* title, const Netlist& n, const std::vector<ComponentEntry>& entries) {
    if (entries.empty()) return;
    Heading(out, title, entries.size());
    for (const ComponentEntry& e : entries) {
        // ComponentKey adds " (#n)" to the second and later components that share a reference, so
        // the lines can be told apart.
        out << "  " << EscapedText(ComponentKey(n, e)) << " (" << EscapedText(Texts::Describe(n, e.component)) << ")\n";
    }
}

void WriteRegroupings(std::ostream& out, const Texts& t, const char* title, const std::vector<NetRegrouping>& groups) {
    if (groups.empty()) return;
    Heading(out, title, groups.size());
    for (const NetRegrouping& g : groups) {
        // Each regrouping lists the old nets on the left and the new nets on the right, followed
        // by its pin moves, indented further.
        out << "  " << Joined(t.NamesA(g.before), ", ") << " -> " << Joined(t.NamesB(g.after), ", ") << "\n";
        WriteMoves(out, t, g.moves, "    ");
    }
}

// JSON text: quotes, backslashes and control characters escaped, and each
// byte that is not part of well-formed UTF-8 written as U+FFFD, so that the
// report is JSON whatever bytes the netlists hold.
std::string Json(std::string_view s) {
    std::string out = "\"";
    for (size_t at = 0; at < s.size();) {
        const auto c = static_cast<unsigned char>(s[at]);
        const size_t length = Utf8Length(reinterpret_cast<const unsigned char*>(s.data()), s.size(), at);
        if (length == 0) {
            out += "\\ufffd";
            ++at;
            continue;
        }
        // c is the first byte of the sequence. A quote or a backslash is written after a
        // backslash.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += s[at];
        } else if (IsControlCharacter(c)) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            // Copies the whole well-formed sequence unchanged, so non-ASCII text stays as UTF-8 in
            // the JSON.
            out.append(s, at, length);
        }
        at += length;
    }
    return out + "\"";
}

// An absent value becomes JSON null, which stays distinct from an empty string "".
std::string JsonOrNull(const std::optional<std::string>& s) { return s ? Json(*s) : std::string("null"); }

std::string JsonList(const std::vector<std::string>& items) {
    std::string s = "[";
    for (size_t n = 0; n < items.size(); ++n) s += (n ? ", " : "") + Json(items[n]);
    return s + "]";
}

// A JSON array of `count` elements, the element `k` written by `each(k)`.
template <typename F>
void JsonArray(std::ostream& out, size_t count, F each, const char* indent) {
    // An empty array is written inline as [], so it takes no lines of its own.
    if (count == 0) {
        out << "[]";
        return;
    }
    out << "[\n";
    // Writes each element on its own line, indented two spaces past the array's indent, with a
    // comma after every element but the last.
    for (size_t n = 0; n < count; ++n) out << indent << "  " << each(n) << (n + 1 < count ? ",\n" : "\n");
    out << indent << "]";
}
template <typename T, typename F>
void JsonArray(std::ostream& out, const std::vector<T>& items, F each, const char* indent) {
    // Adapts a vector to the index-based form above.
    JsonArray(out, items.size(), [&](size_t n) { return each(items[n]); }, indent);
}

std::string JsonChange(const FieldChange& c) {
    return "{\"subject\": " + Json(c.subject) + ", \"field\": " + Json(c.field) + ", \"old\": " + JsonOrNull(c.before) +
           ", \"new\": " + JsonOrNull(c.after) + "}";
}

// The changes of each of `records`, as one array.
template <typename Record, typename Changes>
void JsonChanges(std::ostream& out, const std::vector<Record>& records, Changes changesOf, const char* indent) {
    // The number of elements is not known until changesOf has run for each record. So the opening
    // bracket is written together with the first change. If first is still true at the end,
    // nothing was written and the result is [].
    bool first = true;
    for (const Record& r : records) {
        for (const FieldChange& c : changesOf(r)) {
            out << (first ? "[\n" : ",\n") << indent << "  " << JsonChange(c);
            first = false;
        }
    }
    out << (first ? "[]" : std::string("\n") + indent + "]");
}

std::string JsonMove(const Texts& t, const PinMove& m) {
    return "{\"pin\": " + Json(PinText(t.b, m.pin)) + ", \"from\": " + Json(t.NameA(m.from)) + ", \"to\": " +
           Json(t.NameB(m.to)) + "}";
}
std::string JsonNet(const Netlist& n, uint32_t net) {
    return "{\"name\": " + Json(n.view(n.nets[net].name)) + ", \"pins\": " + JsonList(Texts::PinsOf(n, net)) + "}";
}
std::string JsonComponent(const Netlist& n, const ComponentEntry& e) {
    return "{\"reference\": " + Json(ComponentKey(n, e)) + ", \"record\": " + Json(Texts::Describe(n, e.component)) + "}";
}
std::string JsonPinOnNet(const Netlist& n, const std::vector<uint32_t>& netOf, uint32_t pin) {
    return "{\"pin\": " + Json(PinText(n, pin)) + ", \"net\": " + Json(n.view(n.nets[netOf[pin]].name)) + "}";
}
std::string JsonRegrouping(const Texts& t, const NetRegrouping& g) {
    std::string moves = "[";
    // The moves of a regrouping go on one line, separated by ", ".
    for (size_t n = 0; n < g.moves.size(); ++n) moves += (n ? ", " : "") + JsonMove(t, g.moves[n]);
    return "{\"old\": " + JsonList(t.NamesA(g.before)) + ", \"new\": " + JsonList(t.NamesB(g.after)) +
           ", \"moves\": " + moves + "]}";
}
std::string JsonRename(const Texts& t, const NetPair& r) {
    return "{\"old\": " + Json(t.NameA(r.before)) + ", \"new\": " + Json(t.NameB(r.after)) + "}";
}

}  // namespace

void WriteTextReport(const NetlistDifference& d, std::ostream& out) {
    // An empty difference writes only "no change", and no Texts is built.
    if (d.Empty()) {
        out << "no change\n";
        return;
    }
    const Texts t(d);
    // Sections come in a fixed order: header, components, nets, pins, option changes, and last the
    // count of renumbered nets.
    if (!d.header.empty()) {
        Heading(out, "header changed", d.header.size());
        for (const FieldChange& c : d.header) WriteChange(out, c);
    }
    WriteComponents(out, "components added", t.b, d.componentsAdded);
    WriteComponents(out, "components removed", t.a, d.componentsRemoved);
    WriteChanges(out, "components changed", d.componentsChanged, d.componentChanges,
                 [&](const ComponentPair& p) { return ComponentChanges(d, p); });
    if (!d.netsRenamed.empty()) {
        Heading(out, "nets renamed", d.netsRenamed.size());
        for (const NetPair& r : d.netsRenamed) out << "  " << EscapedText(t.NameA(r.before)) << " -> " << EscapedText(t.NameB(r.after)) << "\n";
    }
    WriteRegroupings(out, t, "nets split", d.netsSplit);
    WriteRegroupings(out, t, "nets merged", d.netsMerged);
    WriteNets(out, "nets added", t.b, d.netsAdded);
    WriteNets(out, "nets removed", t.a, d.netsRemoved);
    if (!d.pinsMoved.empty()) {
        Heading(out, "pins moved", d.pinsMoved.size());
        WriteMoves(out, t, d.pinsMoved, "  ");
    }
    WritePinsOnNets(out, "pins added", "on", t.b, d.pinsAdded);
    WritePinsOnNets(out, "pins removed", "from", t.a, d.pinsRemoved);
    WriteChanges(out, "net options changed", d.optionsChanged, d.optionChanges,
                 [&](const NetPair& p) { return OptionChanges(d, p); });
    // Unnamed nets are reported only by count, using the singular "unnamed net" when the count is
    // exactly 1.
    if (d.unnamedNetsRenumbered > 0) {
        out << d.unnamedNetsRenumbered << (d.unnamedNetsRenumbered == 1 ? " unnamed net" : " unnamed nets")
            << " renumbered\n";
    }
}

void WriteJsonReport(const NetlistDifference& d, const std::string& before, const std::string& after, std::ostream& out) {
    // Unlike the text report, JSON has no early return. An empty difference still writes every
    // key, with "same" set to true.
    const Texts t(d);
    // Each factory returns a lambda that captures the netlist by reference. The netlist is t.a or
    // t.b, which outlive every JsonArray call made here.
    const auto components = [](const Netlist& n) { return [&n](const ComponentEntry& e) { return JsonComponent(n, e); }; };
    const auto nets = [](const Netlist& n) { return [&n](uint32_t net) { return JsonNet(n, net); }; };
    // netOf is captured by reference. The vector passed in below is a temporary that lives until
    // the end of that full expression, which includes the JsonArray call that uses it.
    const auto pins = [](const Netlist& n, const std::vector<uint32_t>& netOf) {
        return [&n, &netOf](uint32_t pin) { return JsonPinOnNet(n, netOf, pin); };
    };
    const auto regrouping = [&](const NetRegrouping& g) { return JsonRegrouping(t, g); };
    out << "{\n";
    out << "  \"old\": " << Json(before) << ",\n";
    out << "  \"new\": " << Json(after) << ",\n";
    out << "  \"same\": " << (d.Empty() ? "true" : "false") << ",\n";
    out << "  \"header\": ";
    JsonArray(out, d.header, JsonChange, "  ");
    out << ",\n  \"components\": {\n    \"added\": ";
    JsonArray(out, d.componentsAdded, components(t.b), "    ");
    out << ",\n    \"removed\": ";
    JsonArray(out, d.componentsRemoved, components(t.a), "    ");
    out << ",\n    \"changed\": ";
    JsonChanges(out, d.componentsChanged, [&](const ComponentPair& p) { return ComponentChanges(d, p); }, "    ");
    out << "\n  },\n  \"nets\": {\n    \"renamed\": ";
    JsonArray(out, d.netsRenamed, [&](const NetPair& r) { return JsonRename(t, r); }, "    ");
    out << ",\n    \"split\": ";
    JsonArray(out, d.netsSplit, regrouping, "    ");
    out << ",\n    \"merged\": ";
    JsonArray(out, d.netsMerged, regrouping, "    ");
    out << ",\n    \"added\": ";
    JsonArray(out, d.netsAdded, nets(t.b), "    ");
    out << ",\n    \"removed\": ";
    JsonArray(out, d.netsRemoved, nets(t.a), "    ");
    // The renumbered count is a plain number inside the "nets" object, not an array.
    out << ",\n    \"unnamed_renumbered\": " << d.unnamedNetsRenumbered;
    out << "\n  },\n  \"pins\": {\n    \"moved\": ";
    JsonArray(out, d.pinsMoved, [&](const PinMove& m) { return JsonMove(t, m); }, "    ");
    out << ",\n    \"added\": ";
    // NetOfEachPin runs only when pins were added. Otherwise an empty vector is passed, and it is
    // never indexed because the array has no elements.
    JsonArray(out, d.pinsAdded, pins(t.b, d.pinsAdded.empty() ? std::vector<uint32_t>() : NetOfEachPin(t.b)), "    ");
    out << ",\n    \"removed\": ";
    JsonArray(out, d.pinsRemoved, pins(t.a, d.pinsRemoved.empty() ? std::vector<uint32_t>() : NetOfEachPin(t.a)), "    ");
    out << "\n  },\n  \"options\": ";
    JsonChanges(out, d.optionsChanged, [&](const NetPair& p) { return OptionChanges(d, p); }, "  ");
    out << "\n}\n";
}

}  // namespace compare
