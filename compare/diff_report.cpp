#include "compare/diff_report.h"

#include <ostream>

#include "run/escaped_text.h"
#include "run/utf8.h"

namespace compare {
namespace {

std::string Quoted(const std::optional<std::string>& value) {
    return value ? "'" + EscapedText(*value) + "'" : std::string("(none)");
}

std::string Joined(const std::vector<std::string>& names, const char* separator) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : separator) + EscapedText(n);
    return s;
}

void Heading(std::ostream& out, const char* title, size_t count) {
    out << title << " (" << count << "):\n";
}

void WriteChanges(std::ostream& out, const char* title, const std::vector<FieldChange>& changes) {
    if (changes.empty()) return;
    Heading(out, title, changes.size());
    for (const FieldChange& c : changes) {
        if (c.subject.empty() && c.field == "header") {
            out << "  header: only in the " << (c.before ? "old" : "new") << " netlist\n";
            continue;
        }
        out << "  " << (c.subject.empty() ? "" : EscapedText(c.subject) + ": ") << c.field << " " << Quoted(c.before) << " -> "
            << Quoted(c.after) << "\n";
    }
}

void WriteMoves(std::ostream& out, const std::vector<PinMove>& moves, const char* indent) {
    for (const PinMove& m : moves) {
        out << indent << EscapedText(m.pin) << ": " << EscapedText(m.from) << " -> " << EscapedText(m.to) << "\n";
    }
}

void WriteNetPins(std::ostream& out, const char* title, const std::vector<NetPins>& nets) {
    if (nets.empty()) return;
    Heading(out, title, nets.size());
    for (const NetPins& n : nets) out << "  " << EscapedText(n.name) << ": " << Joined(n.pins, " ") << "\n";
}

void WritePinsOnNets(std::ostream& out, const char* title, const char* word, const std::vector<PinOnNet>& pins) {
    if (pins.empty()) return;
    Heading(out, title, pins.size());
    for (const PinOnNet& p : pins) out << "  " << EscapedText(p.pin) << " " << word << " " << EscapedText(p.net) << "\n";
}

void WriteRegroupings(std::ostream& out, const char* title, const std::vector<NetRegrouping>& groups) {
    if (groups.empty()) return;
    Heading(out, title, groups.size());
    for (const NetRegrouping& g : groups) {
        out << "  " << Joined(g.before, ", ") << " -> " << Joined(g.after, ", ") << "\n";
        WriteMoves(out, g.moves, "    ");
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
        if (c == '"' || c == '\\') {
            out += '\\';
            out += s[at];
        } else if (IsControlCharacter(c)) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out.append(s, at, length);
        }
        at += length;
    }
    return out + "\"";
}

std::string JsonOrNull(const std::optional<std::string>& s) { return s ? Json(*s) : std::string("null"); }

std::string JsonList(const std::vector<std::string>& items) {
    std::string s = "[";
    for (size_t n = 0; n < items.size(); ++n) s += (n ? ", " : "") + Json(items[n]);
    return s + "]";
}

template <typename T, typename F>
void JsonArray(std::ostream& out, const std::vector<T>& items, F each, const char* indent) {
    if (items.empty()) {
        out << "[]";
        return;
    }
    out << "[\n";
    for (size_t n = 0; n < items.size(); ++n) out << indent << "  " << each(items[n]) << (n + 1 < items.size() ? ",\n" : "\n");
    out << indent << "]";
}

std::string JsonChange(const FieldChange& c) {
    return "{\"subject\": " + Json(c.subject) + ", \"field\": " + Json(c.field) + ", \"old\": " + JsonOrNull(c.before) +
           ", \"new\": " + JsonOrNull(c.after) + "}";
}
std::string JsonMove(const PinMove& m) {
    return "{\"pin\": " + Json(m.pin) + ", \"from\": " + Json(m.from) + ", \"to\": " + Json(m.to) + "}";
}
std::string JsonNetPins(const NetPins& n) { return "{\"name\": " + Json(n.name) + ", \"pins\": " + JsonList(n.pins) + "}"; }
std::string JsonComponent(const NetPins& n) {
    return "{\"reference\": " + Json(n.name) + ", \"record\": " + Json(n.pins.empty() ? std::string() : n.pins[0]) + "}";
}
std::string JsonPinOnNet(const PinOnNet& p) { return "{\"pin\": " + Json(p.pin) + ", \"net\": " + Json(p.net) + "}"; }
std::string JsonRegrouping(const NetRegrouping& g) {
    std::string moves = "[";
    for (size_t n = 0; n < g.moves.size(); ++n) moves += (n ? ", " : "") + JsonMove(g.moves[n]);
    return "{\"old\": " + JsonList(g.before) + ", \"new\": " + JsonList(g.after) + ", \"moves\": " + moves + "]}";
}
std::string JsonRename(const Rename& r) { return "{\"old\": " + Json(r.before) + ", \"new\": " + Json(r.after) + "}"; }

}  // namespace

void WriteTextReport(const NetlistDifference& d, std::ostream& out) {
    if (d.Empty()) {
        out << "no change\n";
        return;
    }
    WriteChanges(out, "header changed", d.header);
    if (!d.componentsAdded.empty()) {
        Heading(out, "components added", d.componentsAdded.size());
        for (const NetPins& c : d.componentsAdded) out << "  " << EscapedText(c.name) << " (" << EscapedText(c.pins[0]) << ")\n";
    }
    if (!d.componentsRemoved.empty()) {
        Heading(out, "components removed", d.componentsRemoved.size());
        for (const NetPins& c : d.componentsRemoved) out << "  " << EscapedText(c.name) << " (" << EscapedText(c.pins[0]) << ")\n";
    }
    WriteChanges(out, "components changed", d.componentsChanged);
    if (!d.netsRenamed.empty()) {
        Heading(out, "nets renamed", d.netsRenamed.size());
        for (const Rename& r : d.netsRenamed) out << "  " << EscapedText(r.before) << " -> " << EscapedText(r.after) << "\n";
    }
    WriteRegroupings(out, "nets split", d.netsSplit);
    WriteRegroupings(out, "nets merged", d.netsMerged);
    WriteNetPins(out, "nets added", d.netsAdded);
    WriteNetPins(out, "nets removed", d.netsRemoved);
    if (!d.pinsMoved.empty()) {
        Heading(out, "pins moved", d.pinsMoved.size());
        WriteMoves(out, d.pinsMoved, "  ");
    }
    WritePinsOnNets(out, "pins added", "on", d.pinsAdded);
    WritePinsOnNets(out, "pins removed", "from", d.pinsRemoved);
    WriteChanges(out, "net options changed", d.optionsChanged);
    if (d.unnamedNetsRenumbered > 0) {
        out << d.unnamedNetsRenumbered << (d.unnamedNetsRenumbered == 1 ? " unnamed net" : " unnamed nets")
            << " renumbered\n";
    }
}

void WriteJsonReport(const NetlistDifference& d, const std::string& before, const std::string& after, std::ostream& out) {
    out << "{\n";
    out << "  \"old\": " << Json(before) << ",\n";
    out << "  \"new\": " << Json(after) << ",\n";
    out << "  \"same\": " << (d.Empty() ? "true" : "false") << ",\n";
    out << "  \"header\": ";
    JsonArray(out, d.header, JsonChange, "  ");
    out << ",\n  \"components\": {\n    \"added\": ";
    JsonArray(out, d.componentsAdded, JsonComponent, "    ");
    out << ",\n    \"removed\": ";
    JsonArray(out, d.componentsRemoved, JsonComponent, "    ");
    out << ",\n    \"changed\": ";
    JsonArray(out, d.componentsChanged, JsonChange, "    ");
    out << "\n  },\n  \"nets\": {\n    \"renamed\": ";
    JsonArray(out, d.netsRenamed, JsonRename, "    ");
    out << ",\n    \"split\": ";
    JsonArray(out, d.netsSplit, JsonRegrouping, "    ");
    out << ",\n    \"merged\": ";
    JsonArray(out, d.netsMerged, JsonRegrouping, "    ");
    out << ",\n    \"added\": ";
    JsonArray(out, d.netsAdded, JsonNetPins, "    ");
    out << ",\n    \"removed\": ";
    JsonArray(out, d.netsRemoved, JsonNetPins, "    ");
    out << ",\n    \"unnamed_renumbered\": " << d.unnamedNetsRenumbered;
    out << "\n  },\n  \"pins\": {\n    \"moved\": ";
    JsonArray(out, d.pinsMoved, JsonMove, "    ");
    out << ",\n    \"added\": ";
    JsonArray(out, d.pinsAdded, JsonPinOnNet, "    ");
    out << ",\n    \"removed\": ";
    JsonArray(out, d.pinsRemoved, JsonPinOnNet, "    ");
    out << "\n  },\n  \"options\": ";
    JsonArray(out, d.optionsChanged, JsonChange, "  ");
    out << "\n}\n";
}

}  // namespace compare
