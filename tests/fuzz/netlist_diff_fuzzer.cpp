// Feeds arbitrary bytes to the netlist reader and the comparison behind
// `tarvexnet-cli diff`. The input is two netlists, the first ending at its
// end banner (without one, the whole input is compared with itself). Nothing
// may crash or hang; a netlist compared with itself, read twice, is always
// no change; the text report holds no control character but its line ends;
// the JSON report is valid UTF-8 and valid JSON.
#include <simdjson.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "compare/diff_report.h"
#include "compare/netlist_diff.h"
#include "compare/netlist_reader.h"
#include "run/text/utf8.h"

namespace {

[[noreturn]] void Finding(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "%s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::abort();
}

bool Read(std::string_view text, compare::Netlist& netlist) {
    std::string error;
    return compare::ReadNetlist("fuzz.tnl", text, netlist, error);
}

void CheckReports(const compare::NetlistDifference& d) {
    std::ostringstream text;
    compare::WriteTextReport(d, text);
    for (const char ch : text.str()) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\n') || c == 0x7F) Finding("the text report holds a control character", text.str());
    }
    std::ostringstream json;
    compare::WriteJsonReport(d, "a.tnl", "b.tnl", json);
    const std::string report = json.str();
    const auto* bytes = reinterpret_cast<const unsigned char*>(report.data());
    for (size_t i = 0; i < report.size();) {
        const size_t n = Utf8Length(bytes, report.size(), i);
        if (n == 0) Finding("the JSON report is not UTF-8", report);
        i += n;
    }
    static simdjson::dom::parser parser;
    if (parser.parse(report).error() != simdjson::SUCCESS) Finding("the JSON report is not JSON", report);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view kEnd = "|********** The end **********";
    size_t split = input.find(kEnd);
    if (split != std::string_view::npos) {
        split += kEnd.size();
        while (split < input.size() && (input[split] == '\r' || input[split] == '\n')) ++split;
    }
    const std::string_view first = split == std::string_view::npos ? input : input.substr(0, split);
    const std::string_view second = split == std::string_view::npos ? input : input.substr(split);

    compare::Netlist a;
    if (!Read(first, a)) return 0;
    compare::Netlist again;
    if (!Read(first, again)) Finding("a netlist read once is refused the second time");
    const compare::NetlistDifference self = compare::CompareNetlists(a, again, {});
    if (!self.Empty()) {
        std::ostringstream report;
        compare::WriteTextReport(self, report);
        Finding("a netlist compared with itself reports changes", report.str());
    }
    compare::Netlist b;
    if (!Read(second, b)) return 0;
    const compare::NetlistDifference forward = compare::CompareNetlists(a, b, {});
    const compare::NetlistDifference backward = compare::CompareNetlists(b, a, {});
    if (forward.Empty() != backward.Empty()) Finding("a change one way is no change the other way");
    CheckReports(forward);
    return 0;
}
