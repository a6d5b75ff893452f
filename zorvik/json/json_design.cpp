#include "json_design.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <simdjson.h>
#include <span>
#include <utility>
#include <vector>

#include "zorvik/design/control_characters.h"
#include "json_failure.h"
#include "json_windows.h"
#include "run/memory/large_pages.h"
#include "run/text/text_start.h"

namespace zorvik {
namespace {

using namespace simdjson;

// What a value is, told by its first byte. The grammar is checked before a
// type error is reported, so the token is a whole JSON value.
const char* Describe(std::string_view token) {
    if (token.empty()) return "nothing";
    switch (token[0]) {
        case '"': return "a text";
        case '{': return "an object";
        case '[': return "an array";
        case 't':
        case 'f': return "true or false";
        case 'n': return "null";
        default: return "a number";
    }
}

std::string TrimToken(std::string_view token) {
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t' ||
                              token.back() == '\n' || token.back() == '\r')) {
        token.remove_suffix(1);
    }
    if (token.size() > 40) return std::string(token.substr(0, 40)) + "...";
    return std::string(token);
}

// The keys one kind of object may hold, for unknown-key and duplicate checks.
// A reader is handed a key's place in `keys`, which each schema names with an
// enum beside its list.
struct Schema {
    const char* what;  // "a component", used in messages
    std::span<const char* const> keys;

    int find(std::string_view key) const {
        int i = 0;
        for (const char* k : keys) {
            if (key == k) return i;
            ++i;
        }
        return -1;
    }
    std::string list() const {
        std::string s;
        size_t i = 0;
        for (const char* k : keys) {
            if (i > 0) s += (i + 1 == keys.size()) ? " or " : ", ";
            s += k;
            ++i;
        }
        return s;
    }
};

enum class RootKey { Titleblock, Components, Nets, Count };
constexpr const char* kRootKeys[] = {"titleblock", "components", "nets"};
static_assert(std::size(kRootKeys) == size_t(RootKey::Count));
const Schema kRootSchema{"the design", kRootKeys};

// In the order of the titleblock's fields (TitleField).
constexpr const char* kTitleKeys[] = {"document", "date", "revision", "title", "organization",
                                      "address1", "address2", "address3", "address4"};
static_assert(std::size(kTitleKeys) == size_t(kTitleFieldCount));
static_assert(std::string_view(kTitleKeys[kDocument]) == "document" &&
              std::string_view(kTitleKeys[kDate]) == "date" &&
              std::string_view(kTitleKeys[kRevision]) == "revision" &&
              std::string_view(kTitleKeys[kTitle]) == "title" &&
              std::string_view(kTitleKeys[kOrganization]) == "organization" &&
              std::string_view(kTitleKeys[kAddress1]) == "address1" &&
              std::string_view(kTitleKeys[kAddress4]) == "address4");
const Schema kTitleSchema{"the titleblock", kTitleKeys};

enum class ComponentKey { Reference, Device, Type, Properties, Count };
constexpr const char* kComponentKeys[] = {"reference", "device", "type", "properties"};
static_assert(std::size(kComponentKeys) == size_t(ComponentKey::Count));
const Schema kComponentSchema{"a component", kComponentKeys};

enum class NetKey { Name, Kind, Number, Properties, Pins, Count };
constexpr const char* kNetKeys[] = {"name", "kind", "number", "properties", "pins"};
static_assert(std::size(kNetKeys) == size_t(NetKey::Count));
const Schema kNetSchema{"a net", kNetKeys};

enum class PinKey { Reference, Number, Name, Type, Count };
constexpr const char* kPinKeys[] = {"reference", "number", "name", "type"};
static_assert(std::size(kPinKeys) == size_t(PinKey::Count));
const Schema kPinSchema{"a pin", kPinKeys};

// What a value is to the schema, for messages: "a component", "a net's
// \"pins\"", "a component's property \"X\"". Only a failure builds the words.
struct Subject {
    const Schema* owner;    // the object the value stands in, or the element's own schema
    std::string_view key;   // empty for an element of an array
    bool property = false;  // a property value, `key` its name

    std::string words() const {
        if (key.empty()) return owner->what;
        const std::string quoted = "\"" + std::string(key) + "\"";
        if (property) return std::string(owner->what) + "'s property " + quoted;
        if (owner == &kRootSchema) return quoted;
        return std::string(owner->what) + "'s " + quoted;
    }
};

// A byte order mark is passed over; texts and places still count from the
// file's first byte.
size_t JsonStart(std::string_view text) { return ByteOrderMarkLength(text); }

class Reader {
public:
    Reader(Design& design, const JsonWindowing& windowing)
        : design_(design),
          begin_(design.source.data()),
          size_(design.source.size()),
          start_(JsonStart({begin_, size_})),
          windowing_(windowing),
          faults_({begin_, size_}, start_, "design", doc_) {}

    std::optional<SourceFault> read() {
        if (!walk()) return faults_.take();
        return std::nullopt;
    }

private:
    bool walk() {
        ReserveFor(size_);
        const char* const file = design_.source.data();
        if (size_ >= windowing_.fromFileSize) cutArrays_ = FindCutArrays({file, size_}, start_, windowing_.windowBytes);
        if (!cutArrays_.empty()) {
            makeOutline();
            begin_ = outline_.get();
            faults_.walking(doc_, begin_);
        }
        if (auto e = parser_.iterate(begin_ + start_, size_ - start_, size_ - start_ + SIMDJSON_PADDING)
                         .get(doc_)) {
            // The caller has told an empty file (HoldsNoJson) already.
            return faults_.indexing(e);
        }
        // A control character written as it is: simdjson refuses all but
        // DEL, which no text may hold either.
        if (const void* del = std::memchr(file, 0x7F, size_); del != nullptr) {
            return failAt(begin_ + (static_cast<const char*>(del) - file),
                          "the design file holds a control character (U+007F), which no text may hold");
        }
        size_t first = start_;
        while (first < size_ && std::strchr(" \t\r\n", begin_[first]) != nullptr) ++first;
        if (first < size_ && begin_[first] != '{') {
            return failAt(begin_ + first, std::string("the design must be one JSON object, found ") +
                                              Describe(std::string_view(begin_ + first, 1)));
        }
        ondemand::object root;
        if (auto e = doc_.get_object().get(root)) return failHere(e);
        if (!readRoot(root)) return false;
        const char* rest = nullptr;
        if (!doc_.current_location().get(rest) && rest < begin_ + size_) {
            return failAt(rest, "unexpected text after the end of the design");
        }
        return true;
    }

    // Room for as many records as a file of this size can hold, so the arrays
    // never grow by copying. Capacity that is never used is never touched, so
    // it costs neither time nor resident memory. A large design's arrays
    // go on 2 MB pages (at most one of them partly used each).
    void ReserveFor(size_t bytes) {
        ReserveRecords(design_.components, bytes / 24, bytes);
        ReserveRecords(design_.nets, bytes / 24, bytes);
        ReserveRecords(design_.pins, bytes / 16, bytes);
        ReserveRecords(design_.properties, bytes / 16, bytes);
    }

    // Every failure goes through faults_; a fault in the grammar anywhere
    // in the file comes first.
    bool failAt(const char* where, std::string words) { return faults_.at(where, std::move(words)); }
    bool failHere(error_code e) { return faults_.here(e); }
    std::string Explain(error_code e) const { return faults_.explain(e); }

    bool failType(std::string_view token, const Subject& subject, const char* expected) {
        const std::string word = TrimToken(token);
        if (!token.empty() && std::strchr("tfn", token[0]) != nullptr && word != "true" &&
            word != "false" && word != "null") {
            return failAt(token.data(), "malformed JSON: unknown word '" + word + "'");
        }
        return failAt(token.data(), subject.words() + " must be " + expected + ", found " + Describe(token));
    }

    // Walks the fields of an object whose keys are fixed by `schema`, rejecting
    // unknown and repeated keys; `onField(index, key, value)` reads each value.
    template <typename F>
    bool readFields(ondemand::object& object, const Schema& schema, F&& onField) {
        uint32_t seen = 0;
        for (auto result : object) {
            ondemand::field field;
            if (auto e = std::move(result).get(field)) return failHere(e);
            std::string_view key;
            const char* keyAt = nullptr;
            if (!readKey(field, key, keyAt)) return false;
            const int index = schema.find(key);
            if (index < 0) {
                return failAt(keyAt, "unknown key \"" + std::string(key) + "\" in " + schema.what +
                                         " (known keys: " + schema.list() + ")");
            }
            if (seen & (1u << index)) {
                return failAt(keyAt, "key \"" + std::string(key) + "\" given twice in " +
                                         schema.what);
            }
            seen |= 1u << index;
            ondemand::value v = field.value();
            if (!onField(index, Subject{&schema, key}, v)) return false;
        }
        return true;
    }

    template <typename F>
    bool readFields(ondemand::value& value, const Subject& name, const Schema& schema,
                    F&& onField) {
        ondemand::object object;
        return openObject(value, name, object) && readFields(object, schema, onField);
    }

    bool openObject(ondemand::value& value, const Subject& name, ondemand::object& object) {
        const std::string_view token = value.raw_json_token();
        if (token.empty() || token[0] != '{') return failType(token, name, "an object");
        if (auto e = value.get_object().get(object)) return failHere(e);
        return true;
    }

    template <typename F>
    bool readArray(ondemand::value& value, const Subject& name, F&& onElement) {
        const std::string_view token = value.raw_json_token();
        if (token.empty() || token[0] != '[') return failType(token, name, "an array");
        if (nextCut_ < cutArrays_.size() && token.data() == begin_ + cutArrays_[nextCut_].open) {
            return readWindows(cutArrays_[nextCut_++], onElement);
        }
        return faults_.eachElement(value, onElement);
    }

    // The outline of a file read in windows: its bytes as they are but
    // for the inside of each array cut, where it holds zeros, which the
    // parser takes for one value. Memory that is never written holds zeros
    // of its own and takes no room.
    void makeOutline() {
        outline_.reset(static_cast<char*>(std::calloc(size_ + SIMDJSON_PADDING, 1)));
        if (!outline_) throw std::bad_alloc();
        const char* file = design_.source.data();
        size_t from = 0;
        for (const CutArray& a : cutArrays_) {
            std::memcpy(outline_.get() + from, file + from, a.open + 1 - from);
            from = a.close;
        }
        std::memcpy(outline_.get() + from, file + from, size_ - from);
    }

    // The elements of an array that was cut, a window at a time, each
    // window read as an array of its own: the comma before it and the one
    // after it stand in for brackets while it is read.
    template <typename F>
    bool readWindows(const CutArray& a, F&& onElement) {
        char* const bytes = design_.source.markable();
        const char* const outline = begin_;
        begin_ = bytes;
        faults_.walking(windowDoc_, bytes);
        bool ok = true;
        size_t from = a.open;
        for (size_t k = 0; ok && k <= a.cuts.size(); ++k) {
            const size_t to = k < a.cuts.size() ? a.cuts[k] : a.close;
            const char keptFrom = bytes[from];
            const char keptTo = bytes[to];
            bytes[from] = '[';
            bytes[to] = ']';
            ok = readWindow(bytes + from, to + 1 - from, size_ - from + SIMDJSON_PADDING, onElement);
            bytes[from] = keptFrom;
            bytes[to] = keptTo;
            from = to;
        }
        begin_ = outline;
        faults_.walking(doc_, outline);
        return ok;
    }

    template <typename F>
    bool readWindow(const char* window, size_t size, size_t room, F&& onElement) {
        if (auto e = windowParser_.iterate(window, size, room).get(windowDoc_)) return faults_.indexing(e);
        ondemand::value elements;
        if (auto e = windowDoc_.get_value().get(elements)) return failHere(e);
        if (!faults_.eachElement(elements, onElement)) return false;
        const char* rest = nullptr;
        if (!windowDoc_.current_location().get(rest) && rest < window + size) return failHere(TAPE_ERROR);
        return true;
    }

    // The bytes of a JSON string from just after its opening quote to its
    // closing one; `escaped` tells whether they hold a backslash escape.
    std::string_view rawString(const char* start, bool& escaped) const {
        const char* p = start;
        const char* end = begin_ + size_;
        escaped = false;
        while (p < end && *p != '"') {
            if (*p == '\\') {
                escaped = true;
                ++p;
            }
            ++p;
        }
        return std::string_view(start, static_cast<size_t>(std::min(p, end) - start));
    }

    // What is wrong with a string that holds a control character, or an
    // empty text. One written as it is never gets this far (the first stage
    // refuses every bare one, and read() a DEL), so only an escape such as
    // "\n" or "\u0001" can put one there: the netlist cannot carry it.
    static std::string ControlIn(std::string_view text, bool escaped) {
        if (!escaped) return std::string();
        const size_t at = FirstControlCharacter(text);
        if (at == std::string_view::npos) return std::string();
        const auto c = static_cast<unsigned char>(text[at]);
        if (c == 0) return "a NUL character";
        return "a control character (" + ControlCharacterName(c) + ")";
    }

    // A key as written: the bytes between its quotes, unless it holds escapes.
    bool readKey(ondemand::field& field, std::string_view& key, const char*& keyAt) {
        const char* start = field.key().raw();
        keyAt = start - 1;
        bool escaped = false;
        key = rawString(start, escaped);
        if (escaped) {
            if (auto e = field.unescaped_key().get(key)) return failAt(keyAt, Explain(e));
        }
        if (const std::string what = ControlIn(key, escaped); !what.empty()) {
            return failAt(keyAt, "a key holds " + what);
        }
        return true;
    }

    // Stores a key as a design text (property names).
    Text storeKey(std::string_view key) {
        if (key.data() >= begin_ && key.data() + key.size() <= begin_ + size_) {
            return Text{static_cast<uint32_t>(key.data() - begin_), static_cast<uint32_t>(key.size())};
        }
        return storeUnescaped(key);
    }

    Text storeUnescaped(std::string_view s) {
        Text t{static_cast<uint32_t>(design_.unescaped.size()),
               static_cast<uint32_t>(s.size()) | Text::kInSideStore};
        design_.unescaped.append(s);
        return t;
    }

    bool readText(ondemand::value& value, const Subject& name, Text& out) {
        const std::string_view token = value.raw_json_token();
        if (token.empty() || token[0] != '"') return failType(token, name, "a text");
        const char* start = token.data() + 1;
        bool escaped = false;
        std::string_view text = rawString(start, escaped);
        if (escaped) {
            if (auto e = value.get_string().get(text)) return failAt(token.data(), Explain(e));
        }
        if (const std::string what = ControlIn(text, escaped); !what.empty()) {
            return failAt(token.data(), name.words() + " holds " + what);
        }
        out = escaped ? storeUnescaped(text)
                      : Text{static_cast<uint32_t>(start - begin_), static_cast<uint32_t>(text.size())};
        return true;
    }

    bool readInteger(ondemand::value& value, const Subject& name, int64_t lo, int64_t hi,
                     int64_t& out) {
        const std::string_view token = value.raw_json_token();
        // Only a failure needs the words, so they are made only then.
        const auto expected = [lo, hi] { return "an integer from " + std::to_string(lo) + " to " + std::to_string(hi); };
        const bool numeric = !token.empty() && (token[0] == '-' || (token[0] >= '0' && token[0] <= '9'));
        if (!numeric) return failType(token, name, expected().c_str());
        int64_t n = 0;
        if (value.get_int64().get(n) || n < lo || n > hi) {
            return failAt(token.data(), name.words() + " must be " + expected() + ", found " + TrimToken(token));
        }
        out = n;
        return true;
    }

    // A property's name may stand once in its object. The first few names are
    // checked against those before them at once; past them, the whole object
    // is checked when it ends, or when it fails, since a repeated name before
    // the failure is the first fault (FirstRepeated).
    bool readProperties(ondemand::value& value, const Subject& name, uint32_t& first,
                        uint32_t& count, Initials& initials) {
        ondemand::object object;
        if (!openObject(value, name, object)) return false;
        first = static_cast<uint32_t>(design_.properties.size());
        escapedKeys_.clear();
        bool ok = true;
        for (auto result : object) {
            ondemand::field field;
            if (auto e = std::move(result).get(field)) {
                ok = failHere(e);
                break;
            }
            std::string_view key;
            const char* keyAt = nullptr;
            if (!readKey(field, key, keyAt)) {
                ok = false;
                break;
            }
            const uint32_t index = static_cast<uint32_t>(design_.properties.size()) - first;
            if (index <= kFewProperties) {
                for (uint32_t i = first; i < first + index; ++i) {
                    if (design_.view(design_.properties[i].name) == key) {
                        return failAt(keyAt, "property \"" + std::string(key) + "\" given twice");
                    }
                }
            }
            const Text propertyName = storeKey(key);
            if (propertyName.size & Text::kInSideStore) {
                escapedKeys_.push_back({index, static_cast<uint32_t>(keyAt - begin_)});
            }
            // The name is stored before its value is read, so that a check
            // after a failure of the value still sees it.
            design_.addProperty(propertyName, Text{}, initials);
            ondemand::value v = field.value();
            if (!readText(v, Subject{name.owner, key, true}, design_.properties.back().value)) {
                ok = false;
                break;
            }
        }
        const uint32_t read = static_cast<uint32_t>(design_.properties.size()) - first;
        if (read > kFewProperties + 1) {
            if (const uint32_t repeated = FirstRepeated(first, read); repeated < read) {
                const std::string_view key = design_.view(design_.properties[first + repeated].name);
                return failAt(keyPlace(first, repeated), "property \"" + std::string(key) + "\" given twice");
            }
        }
        if (!ok) return false;
        count = read;
        return true;
    }

    // The names of up to this many properties of an object are each checked
    // against those before them, as they are read.
    static constexpr uint32_t kFewProperties = 16;

    // The first of the `count` properties from `first` whose name one before
    // it has, or `count`: linear in the names, through open-addressing
    // tables of 4-byte slots, each a property's place in the object (0:
    // empty), at most four fifths full. The names are taken in four groups by
    // their hashes' top bits, one table at a time, so that a table takes
    // about 1.25 bytes a name: a node-based set took 60 (docs/performance.md).
    uint32_t FirstRepeated(uint32_t first, uint32_t count) const {
        constexpr int kGroups = 4;
        const std::hash<std::string_view> hash;
        const auto nameOf = [&](uint32_t i) { return design_.view(design_.properties[first + i].name); };
        const auto groupOf = [](size_t h) { return static_cast<int>(uint64_t{h} >> 62); };
        uint32_t inGroup[kGroups] = {};
        for (uint32_t i = 0; i < count; ++i) ++inGroup[groupOf(hash(nameOf(i)))];
        uint32_t repeated = count;
        std::vector<uint32_t> table;
        for (int group = 0; group < kGroups; ++group) {
            const uint64_t slots = uint64_t{inGroup[group]} + inGroup[group] / 4 + 1;
            table.assign(slots, 0);
            // A repeat past the first one found so far changes nothing.
            for (uint32_t i = 0; i < repeated; ++i) {
                const std::string_view name = nameOf(i);
                const size_t h = hash(name);
                if (groupOf(h) != group) continue;
                // The hash's low 32 bits scaled onto the table.
                uint64_t slot = (uint64_t{static_cast<uint32_t>(h)} * slots) >> 32;
                for (;;) {
                    const uint32_t held = table[slot];
                    if (held == 0) {
                        table[slot] = i + 1;
                        break;
                    }
                    if (nameOf(held - 1) == name) {
                        repeated = i;
                        break;
                    }
                    if (++slot == slots) slot = 0;
                }
            }
        }
        return repeated;
    }

    // Where the key of the object's property `index` stands: just before its
    // name in the file, or as noted for a key that held escapes.
    const char* keyPlace(uint32_t first, uint32_t index) const {
        const Text name = design_.properties[first + index].name;
        if (!(name.size & Text::kInSideStore)) return begin_ + name.offset - 1;
        const auto noted = std::lower_bound(escapedKeys_.begin(), escapedKeys_.end(), std::pair{index, uint32_t{0}});
        return begin_ + noted->second;
    }

    bool readRoot(ondemand::object& root) {
        return readFields(root, kRootSchema, [&](int index, const Subject& key, ondemand::value& v) {
            switch (static_cast<RootKey>(index)) {
                case RootKey::Titleblock: return readTitleblock(v);
                case RootKey::Components:
                    return readArray(v, key, [&](ondemand::value& c) { return readComponent(c); });
                case RootKey::Nets: return readArray(v, key, [&](ondemand::value& n) { return readNet(n); });
                case RootKey::Count: break;
            }
            return false;
        });
    }

    bool readTitleblock(ondemand::value& value) {
        return readFields(value, Subject{&kRootSchema, "titleblock"}, kTitleSchema,
                          [&](int index, const Subject& key, ondemand::value& v) {
                              return readText(v, key, design_.titleblock[static_cast<TitleField>(index)]);
                          });
    }

    bool readComponent(ondemand::value& value) {
        Component c;
        const bool ok = readFields(value, Subject{&kComponentSchema, {}}, kComponentSchema,
                                   [&](int index, const Subject& key, ondemand::value& v) {
            switch (static_cast<ComponentKey>(index)) {
                case ComponentKey::Reference: return readText(v, key, c.reference);
                case ComponentKey::Device: return readText(v, key, c.device);
                case ComponentKey::Type: return readText(v, key, c.type);
                case ComponentKey::Properties:
                    return readProperties(v, key, c.firstProperty, c.propertyCount, c.propertyInitials);
                case ComponentKey::Count: break;
            }
            return false;
        });
        if (!ok) return false;
        design_.addComponent(c);
        return true;
    }

    bool readNet(ondemand::value& value) {
        Net n;
        n.number = static_cast<int32_t>(
            std::min<size_t>(design_.nets.size() + 1, std::numeric_limits<int32_t>::max()));
        n.firstPin = static_cast<uint32_t>(design_.pins.size());
        bool hasKind = false;
        const bool ok = readFields(value, Subject{&kNetSchema, {}}, kNetSchema,
                                   [&](int index, const Subject& key, ondemand::value& v) {
            switch (static_cast<NetKey>(index)) {
                case NetKey::Name: return readText(v, key, n.name);
                case NetKey::Kind: hasKind = true; return readText(v, key, n.kind);
                case NetKey::Number: {
                    int64_t number = 0;
                    if (!readInteger(v, key, 0, std::numeric_limits<int32_t>::max(), number)) return false;
                    n.number = static_cast<int32_t>(number);
                    return true;
                }
                case NetKey::Properties:
                    return readProperties(v, key, n.firstProperty, n.propertyCount, n.propertyInitials);
                case NetKey::Pins:
                    n.firstPin = static_cast<uint32_t>(design_.pins.size());
                    return readArray(v, key, [&](ondemand::value& p) { return readPin(p); });
                case NetKey::Count: break;
            }
            return false;
        });
        if (!ok) return false;
        if (!hasKind) n.kind = defaultKind();
        n.pinCount = static_cast<uint32_t>(design_.pins.size()) - n.firstPin;
        design_.nets.push_back(n);
        return true;
    }

    Text defaultKind() {
        if (defaultKind_.size == 0) defaultKind_ = storeUnescaped("L");
        return defaultKind_;
    }

    bool readPin(ondemand::value& value) {
        Pin p;
        const bool ok = readFields(value, Subject{&kPinSchema, {}}, kPinSchema,
                                   [&](int index, const Subject& key, ondemand::value& v) {
            switch (static_cast<PinKey>(index)) {
                case PinKey::Reference: return readText(v, key, p.reference);
                case PinKey::Number: return readText(v, key, p.number);
                case PinKey::Name: return readText(v, key, p.name);
                case PinKey::Type: {
                    int64_t type = 0;
                    if (!readInteger(v, key, 0, 7, type)) return false;
                    p.type = static_cast<uint8_t>(type);
                    return true;
                }
                case PinKey::Count: break;
            }
            return false;
        });
        if (!ok) return false;
        design_.pins.push_back(p);
        return true;
    }

    Design& design_;
    const char* begin_;  // the bytes being walked: the file's, or its outline
    size_t size_;
    size_t start_;  // past a byte order mark
    JsonWindowing windowing_;
    std::vector<CutArray> cutArrays_;  // the arrays read in windows
    size_t nextCut_ = 0;              // the next of them to be met
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> outline_;
    ondemand::parser parser_;
    ondemand::document doc_;
    ondemand::parser windowParser_;
    ondemand::document windowDoc_;
    JsonFaults faults_;
    // The keys of the object being read that held escapes: the property's
    // place in the object, and the key's offset in the file.
    std::vector<std::pair<uint32_t, uint32_t>> escapedKeys_;
    Text defaultKind_;
};

}  // namespace

bool HoldsNoJson(std::string_view text) {
    return ContentStart(text) == text.size();
}

std::optional<SourceFault> ReadJsonDesign(Design& design, const JsonWindowing& windowing) {
    return Reader(design, windowing).read();
}

}  // namespace zorvik
