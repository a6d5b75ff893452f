#include "json_design.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <simdjson.h>
#include <span>
#include <unordered_set>

#include "control_characters.h"
#include "json_failure.h"
#include "run/large_pages.h"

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

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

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

class Reader {
public:
    Reader(const std::string& path, Design& design, std::string& error)
        : path_(path), design_(design), error_(error) {}

    bool read() {
        begin_ = design_.source.data();
        size_ = design_.source.size();
        ReserveFor(size_);
        // A byte order mark is passed over; texts and places still count
        // from the file's first byte.
        if (std::string_view(begin_, std::min<size_t>(size_, 3)) == kByteOrderMark) start_ = 3;
        if (auto e = parser_.iterate(begin_ + start_, size_ - start_, size_ - start_ + SIMDJSON_PADDING)
                         .get(doc_)) {
            return failStage1(e);
        }
        // A control character written as it is: simdjson refuses all but
        // DEL, which no text may hold either.
        if (const void* del = std::memchr(begin_, 0x7F, size_); del != nullptr) {
            return failAt(static_cast<const char*>(del),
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

private:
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

    // Every failure; a fault in the grammar anywhere in the file comes first.
    bool failAt(const char* where, const std::string& message) {
        error_ = JsonFailure(path_, "design", begin_, size_, start_, static_cast<size_t>(where - begin_), message);
        return false;
    }

    static std::string Explain(error_code e) { return ExplainJsonError(e, "design"); }

    // An error found while walking: placed where the parser stands.
    bool failHere(error_code e) {
        const char* where = nullptr;
        if (doc_.current_location().get(where)) where = begin_ + size_;
        return failAt(where, Explain(e));
    }

    // An error found before the walk, while indexing the whole file.
    bool failStage1(error_code e) {
        if (e == EMPTY) {
            error_ = path_ + ": the design file is empty";
            return false;
        }
        const size_t at = IndexingFaultAt(e, begin_, size_, 0);
        return failAt(begin_ + at, Explain(e));
    }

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
        ondemand::array array;
        if (auto e = value.get_array().get(array)) return failHere(e);
        for (auto result : array) {
            ondemand::value element;
            if (auto e = std::move(result).get(element)) return failHere(e);
            if (!onElement(element)) return false;
        }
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

    bool readProperties(ondemand::value& value, const Subject& name, uint32_t& first,
                        uint32_t& count, Initials& initials) {
        ondemand::object object;
        if (!openObject(value, name, object)) return false;
        first = static_cast<uint32_t>(design_.properties.size());
        names_.clear();
        namesSet_.clear();
        for (auto result : object) {
            ondemand::field field;
            if (auto e = std::move(result).get(field)) return failHere(e);
            std::string_view key;
            const char* keyAt = nullptr;
            if (!readKey(field, key, keyAt)) return false;
            if (!noteName(key)) {
                return failAt(keyAt, "property \"" + std::string(key) + "\" given twice");
            }
            const Text propertyName = storeKey(key);
            ondemand::value v = field.value();
            Text propertyValue;
            if (!readText(v, Subject{name.owner, key, true}, propertyValue)) return false;
            design_.addProperty(propertyName, propertyValue, initials);
        }
        count = static_cast<uint32_t>(design_.properties.size()) - first;
        return true;
    }

    // Notes a property name of the object being read; false when it was there
    // already. Most objects hold a few names, so a short list is searched, and
    // a set is built only for objects with many.
    bool noteName(std::string_view name) {
        if (namesSet_.empty()) {
            for (std::string_view seen : names_) {
                if (seen == name) return false;
            }
            names_.push_back(name);
            if (names_.size() > 16) namesSet_.insert(names_.begin(), names_.end());
            return true;
        }
        return namesSet_.insert(name).second;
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
        design_.components.push_back(c);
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

    const std::string& path_;
    Design& design_;
    std::string& error_;
    const char* begin_ = nullptr;
    size_t size_ = 0;
    size_t start_ = 0;  // past a byte order mark
    ondemand::parser parser_;
    ondemand::document doc_;
    std::vector<std::string_view> names_;
    std::unordered_set<std::string_view> namesSet_;
    Text defaultKind_;
};

}  // namespace

bool ReadJsonDesign(const std::string& path, Design& design, std::string& error) {
    Reader reader(path, design, error);
    return reader.read();
}

}  // namespace zorvik
