/*
 * Checks JSON's grammar byte by byte and, at the first break, records where it is and a message
 * naming what stands there, what the grammar wants there and often a hint. FindJsonSyntaxFault
 * builds a one-use Checker. Its walk() loop keeps an Expect state for the next token and a stack
 * of open '{' and '['. It hands values to value(), texts to string() and escape(), and numbers to
 * number() and digits(). Each step advances the shared cursor pos_ and returns false once failWith
 * has stored the fault's byte and words, so a false result unwinds straight to run(), which turns
 * them into a SourceFault.
 */
#include "json_syntax.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "run/text/source_fault.h"
#include "run/text/utf8.h"

namespace zorvik {
namespace {

// These four bytes are the only ones passed over between tokens; a form feed, a vertical tab or a
// no-break space is not among them and reaches failCommon instead.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// These are the bytes of a bare word, used both to read whole words such as true and to name
// unquoted keys or texts in messages.
bool IsWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_';
}
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// "LINE:COL" of byte `offset`, for a message that names a second place.
std::string PlaceWords(std::string_view text, size_t offset) {
    const TextPlace place = PlaceOf(text, offset);
    return std::to_string(place.line) + ":" + std::to_string(place.column);
}

// Writes 0x and two uppercase hexadecimal digits, so 27 gives "0x1B"; the eight-byte buffer holds
// those four characters and the terminator.
std::string Hex(unsigned char c) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%02X", c);
    return buffer;
}

// A control character in words.
std::string ControlName(unsigned char c) {
    switch (c) {
        case 0: return "a NUL byte";
        case '\t': return "a tab";
        case '\n':
        case '\r': return "a line break";
        case '\f': return "a form feed";
        case '\v': return "a vertical tab";
        default: return "a control character (" + Hex(c) + ")";
    }
}

// ValueOrClose and KeyOrClose differ from Value and Key only in letting an empty array or object
// close at once.
enum class Expect {
    Value,         // after ':' or ',' in an array, or at the start
    ValueOrClose,  // just after '['
    Key,           // after ',' in an object
    KeyOrClose,    // just after '{'
    Colon,         // after a key
    After,         // after a value: ',', a closing bracket, or the end
};

class Checker {
public:
    // text_ and bytes_ view the same bytes: the char view is compared with character literals, and
    // the unsigned view reads bytes of 0x80 and up without a sign.
    Checker(std::string_view text, std::string_view file)
        : text_(text.data()), bytes_(reinterpret_cast<const unsigned char*>(text.data())), size_(text.size()),
          file_(file) {}

    // The first fault from `start` on, or nothing when the text is one JSON
    // value. Every step below returns false once it has set the fault.
    std::optional<SourceFault> run(size_t start) {
        // walk() is true only when one whole value was read and nothing but white space follows
        // it; otherwise faultAt_ and words_ hold the first fault.
        if (walk(start)) return std::nullopt;
        return FaultAt(std::string_view(text_, size_), faultAt_, std::move(words_));
    }

private:
    bool walk(size_t start) {
        pos_ = start;
        Expect expect = Expect::Value;
        bool afterComma = false;  // for a comma before a closing bracket
        for (;;) {
            while (pos_ < size_ && IsSpace(text_[pos_])) ++pos_;
            // At the end c is '\0', but every test also checks atEnd, so a real NUL byte is never
            // taken for the end; it is named "a NUL byte" instead.
            const bool atEnd = pos_ >= size_;
            const char c = atEnd ? '\0' : text_[pos_];
            // Clearing afterComma here makes it last one token: commaBefore says only whether the
            // token just before was a comma. In "[1,]" the ',' sets it, so the ']' fails with the
            // trailing-comma hint.
            const bool commaBefore = afterComma;
            afterComma = false;
            switch (expect) {
                case Expect::Value:
                case Expect::ValueOrClose:
                    if (!atEnd && (c == ']' || c == '}')) {
                        // A '[' followed by ']', white space allowed, closes an empty array such
                        // as "[ ]"; that array is a finished value, so After comes next.
                        if (expect == Expect::ValueOrClose && c == ']') {
                            stack_.pop_back();
                            ++pos_;
                            valueEnd_ = pos_;
                            expect = Expect::After;
                            break;
                        }
                        // Only a closing bracket right after a comma gets this hint; "{"a":]" has
                        // no comma before it and falls to value(), which reports the "']'" through
                        // failCommon.
                        if (expect == Expect::Value && commaBefore) {
                            return fail(pos_, quoted(c), "a value",
                                        std::string("a comma may not stand before a closing ") +
                                            (c == ']' ? "bracket" : "brace"));
                        }
                    }
                    if (!value(expect == Expect::ValueOrClose ? "a value or ']'" : "a value", expect)) return false;
                    break;
                case Expect::Key:
                case Expect::KeyOrClose: {
                    const char* wanted = expect == Expect::KeyOrClose ? "a key in double quotes or '}'"
                                                                      : "a key in double quotes";
                    // Key is set only after a comma in an object, so a '}' there is always a
                    // trailing comma, as in {"a":1,}.
                    if (!atEnd && c == '}') {
                        if (expect == Expect::KeyOrClose) {
                            stack_.pop_back();
                            ++pos_;
                            valueEnd_ = pos_;
                            expect = Expect::After;
                            break;
                        }
                        return fail(pos_, "'}'", wanted, "a comma may not stand before a closing brace");
                    }
                    if (!atEnd && c == '"') {
                        if (!string()) return false;
                        expect = Expect::Colon;
                        break;
                    }
                    // An unquoted key such as {a:1} or {$ref:1} gets its own hint, and found()
                    // shows the word, here 'a'.
                    if (!atEnd && (IsWordByte(c) || c == '$')) {
                        return fail(pos_, found(pos_), wanted, "keys are written in double quotes");
                    }
                    return failCommon(wanted);
                }
                case Expect::Colon:
                    if (!atEnd && c == ':') {
                        ++pos_;
                        expect = Expect::Value;
                        break;
                    }
                    if (!atEnd && c == '=') return fail(pos_, "'='", "':'", "a key and its value are parted by ':'");
                    return failCommon("':'");
                case Expect::After: {
                    // With no bracket open, the top value is complete and only the end may follow.
                    // valueEnd_ - 1 is that value's last byte: for "{} x", valueEnd_ is 2 and the
                    // message names the place of byte 1.
                    if (stack_.empty()) {
                        if (atEnd) return true;
                        return fail(pos_, found(pos_), "end of file",
                                    "the " + std::string(file_) + " ends at " +
                                        PlaceWords(whole(), valueEnd_ > 0 ? valueEnd_ - 1 : 0));
                    }
                    const char close = stack_.back() == '[' ? ']' : '}';
                    const std::string wanted = std::string("',' or '") + close + "'";
                    if (!atEnd && c == ',') {
                        afterComma = true;
                        ++pos_;
                        // The next state after a comma comes from the innermost open bracket: a
                        // value in an array, a key in an object.
                        expect = stack_.back() == '[' ? Expect::Value : Expect::Key;
                        break;
                    }
                    // expect stays After because the closed bracket is itself a finished value of
                    // its parent, or the top value once the stack is empty.
                    if (!atEnd && c == close) {
                        stack_.pop_back();
                        ++pos_;
                        valueEnd_ = pos_;
                        break;
                    }
                    // This byte could start a value where a comma or a close was wanted, so "[1
                    // 2]" gives: found a number, expected ',' or ']'.
                    if (!atEnd && (c == '"' || c == '{' || c == '[' || c == '-' || IsDigit(c) ||
                                   c == 't' || c == 'f' || c == 'n')) {
                        return fail(pos_, found(pos_), wanted, "a comma may be missing before it");
                    }
                    return failCommon(wanted.c_str());
                }
            }
        }
    }

    std::string_view whole() const { return std::string_view(text_, size_); }

    // Sets the fault: `words` at byte `at`.
    bool failWith(size_t at, std::string words) {
        faultAt_ = at;
        words_ = std::move(words);
        return false;
    }

    // Builds "malformed JSON: found X, expected Y" and adds "; " and the hint when one is given.
    bool fail(size_t at, const std::string& found, const std::string& expected, const std::string& hint = {}) {
        std::string words = "malformed JSON: found " + found + ", expected " + expected;
        if (!hint.empty()) words += "; " + hint;
        return failWith(at, std::move(words));
    }

    // What stands at `at` and may not: the end, a comment, single quotes,
    // other white space or a character no JSON value starts with.
    bool failCommon(const std::string& expected) {
        // At the end of the text, the fault is placed at size_, the offset of the file's end.
        if (pos_ >= size_) {
            return fail(size_, "end of file", expected, "the file ends before the " + std::string(file_) + " does: is it cut short?");
        }
        const char c = text_[pos_];
        if (c == '/' && pos_ + 1 < size_ && (text_[pos_ + 1] == '/' || text_[pos_ + 1] == '*')) {
            return fail(pos_, "a comment", expected, "JSON has no comments");
        }
        if (c == '\'') return fail(pos_, "a single quote", expected, "JSON writes texts in double quotes");
        // C2 A0 is U+00A0, the no-break space, in UTF-8.
        if (c == '\f' || c == '\v' || (pos_ + 1 < size_ && bytes_[pos_] == 0xC2 && bytes_[pos_ + 1] == 0xA0)) {
            return fail(pos_, found(pos_), expected,
                        "only spaces, tabs and line breaks may stand between JSON's parts");
        }
        return fail(pos_, found(pos_), expected);
    }

    // What stands at `at`, outside a text, in words.
    std::string found(size_t at) {
        // The first byte decides coarse words such as "a text" or "a number". A bare word is shown
        // up to 24 bytes, with "..." inside the quotes when more word bytes follow it.
        const unsigned char c = bytes_[at];
        if (c == '"') return "a text";
        if (c == '-' || IsDigit(static_cast<char>(c))) return "a number";
        if (IsWordByte(static_cast<char>(c))) {
            size_t end = at;
            while (end < size_ && end - at < 24 && IsWordByte(text_[end])) ++end;
            const std::string_view word(text_ + at, end - at);
            if (word == "true" || word == "false") return "'" + std::string(word) + "'";
            if (word == "null") return "null";
            return "'" + std::string(word) + (end < size_ && IsWordByte(text_[end]) ? "...'" : "'");
        }
        if (c < 0x20 || c == 0x7F) return ControlName(c);
        if (c < 0x80) return "'" + std::string(1, static_cast<char>(c)) + "'";
        // EF BB BF is the UTF-8 byte order mark, met here where a token was wanted.
        if (c == 0xEF && at + 2 < size_ && bytes_[at + 1] == 0xBB && bytes_[at + 2] == 0xBF) {
            return "a byte order mark";
        }
        if (c == 0xC2 && at + 1 < size_ && bytes_[at + 1] == 0xA0) return "a no-break space";
        // Any other byte of 0x80 and up is shown as the whole UTF-8 character it begins, and a
        // length of 0 is reported as a byte that is not UTF-8.
        const size_t n = Utf8Length(bytes_, size_, at);
        if (n == 0) return "the byte " + Hex(c) + ", which is not UTF-8";
        return "'" + std::string(text_ + at, n) + "'";
    }

    static std::string quoted(char c) { return std::string("'") + c + "'"; }

    // A value at pos_; false once a fault is set.
    bool value(const char* expected, Expect& expect) {
        if (pos_ >= size_) return failCommon(expected);
        const char c = text_[pos_];
        if (c == '{' || c == '[') {
            stack_.push_back(c);
            ++pos_;
            expect = c == '{' ? Expect::KeyOrClose : Expect::ValueOrClose;
            return true;
        }
        // Set before a scalar is read, so walk() moves to After once it succeeds; ended() then
        // records where the value stops.
        expect = Expect::After;
        if (c == '"') return string() && ended();
        if (c == '-' || IsDigit(c)) return number() && ended();
        if (IsWordByte(c)) {
            size_t end = pos_;
            while (end < size_ && IsWordByte(text_[end])) ++end;
            const std::string_view word(text_ + pos_, end - pos_);
            if (word == "true" || word == "false" || word == "null") {
                pos_ = end;
                return ended();
            }
            if (word == "True" || word == "False" || word == "Null" || word == "TRUE" || word == "FALSE" ||
                word == "NULL") {
                return fail(pos_, found(pos_), expected, "true, false and null are written in small letters");
            }
            // A word that starts one of them and stops short: "tru".
            if (const std::string literal = literalFor(word); !literal.empty()) {
                // "tru]" fails at the ']', expecting the rest of 'true'. When the word runs to the
                // file's end, the fault is placed at the end.
                if (end == size_) {
                    return fail(size_, "end of file", "the rest of '" + literal + "'",
                                 "the file ends before the " + std::string(file_) + " does: is it cut short?");
                }
                return fail(end, found(end), "the rest of '" + literal + "'");
            }
            return fail(pos_, found(pos_), expected, "texts are written in double quotes");
        }
        return failCommon(expected);
    }

    // The literal that `word` starts, or "".
    static std::string literalFor(std::string_view word) {
        for (const char* literal : {"true", "false", "null"}) {
            const std::string_view l(literal);
            // Only a strict prefix counts, because a full match was accepted earlier and a longer
            // word cannot be a prefix.
            if (word.size() < l.size() && l.substr(0, word.size()) == word) return literal;
        }
        return "";
    }

    // valueEnd_ becomes the offset just past the last finished value, which the message about text
    // after the end uses.
    bool ended() {
        valueEnd_ = pos_;
        return true;
    }

    // A text from its opening quote at pos_ to past its closing one.
    bool string() {
        // open is kept so the messages can name where an unclosed text began.
        const size_t open = pos_;
        ++pos_;
        for (;;) {
            if (pos_ >= size_) {
                return fail(size_, "end of file", "'\"'",
                             "the text that starts at " + PlaceWords(whole(), open) + " is not closed");
            }
            const unsigned char c = bytes_[pos_];
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c == '\\') {
                if (!escape()) return false;
                continue;
            }
            if (c < 0x20) {
                if (c == '\n' || c == '\r') {
                    return fail(pos_, "a line break inside a text", "'\"' or an escape such as \\n",
                                 "the text that starts at " + PlaceWords(whole(), open) +
                                     " may lack its closing quote");
                }
                const char* named = c == '\t' ? "\\t" : c == '\f' ? "\\f" : c == '\b' ? "\\b" : nullptr;
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04X", c);
                return failWith(pos_, "malformed JSON: a text holds a control character: found " + ControlName(c) +
                                          ", expected an escape such as " + (named ? named : code));
            }
            if (c < 0x80) {
                ++pos_;
                continue;
            }
            // A multi-byte character advances by the length Utf8Length measures, and a length of 0
            // fails with the byte's value.
            const size_t n = Utf8Length(bytes_, size_, pos_);
            if (n == 0) {
                return failWith(pos_, "the " + std::string(file_) + " file is not valid UTF-8: found the byte " + Hex(c));
            }
            pos_ += n;
        }
    }

    // An escape at pos_, a backslash.
    bool escape() {
        // On success pos_ stands past the whole escape, which string() relies on when it continues
        // its loop.
        ++pos_;
        if (pos_ >= size_) return fail(size_, "end of file", "an escape such as \\n or \\\"");
        const char c = text_[pos_];
        if (c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't') {
            ++pos_;
            return true;
        }
        if (c == 'u') {
            // A character past U+FFFF is written as two escapes, D800 to
            // DBFF and then DC00 to DFFF; either half alone is no character.
            const size_t at = pos_ - 1;
            ++pos_;
            uint32_t unit = 0;
            if (!hexDigits(unit)) return false;
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                return fail(at, "'" + std::string(text_ + at, 6) + "'", "a character's escape",
                             "a second half of a surrogate pair must follow a first half (\\uD800 to \\uDBFF)");
            }
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                const std::string expected = "'\\u' and the second half of the pair that '" +
                                             std::string(text_ + at, 6) + "' begins (DC00 to DFFF)";
                if (pos_ + 1 >= size_) {
                    return fail(size_, "end of file", expected);
                }
                if (text_[pos_] != '\\' || text_[pos_ + 1] != 'u') return fail(pos_, inTextFound(pos_), expected);
                const size_t second = pos_;
                pos_ += 2;
                if (!hexDigits(unit)) return false;
                if (unit < 0xDC00 || unit > 0xDFFF) {
                    return fail(second, "'" + std::string(text_ + second, 6) + "'", expected);
                }
            }
            return true;
        }
        return fail(pos_, inTextFound(pos_), "an escape: \\\" \\\\ \\/ \\b \\f \\n \\r \\t or \\u and four hexadecimal digits",
                     "a backslash in a text is written \\\\");
    }

    // The four hexadecimal digits of a \\u escape, from pos_.
    bool hexDigits(uint32_t& unit) {
        // unit is built from the most significant digit first, and d | 0x20 makes 'A' to 'F'
        // lowercase so both cases share one formula: "00e9" gives 0, 0, 14, then 14*16+9 = 233.
        // pos_ moves only in the loop's step, so a bad digit leaves pos_ on it.
        unit = 0;
        for (int k = 0; k < 4; ++k, ++pos_) {
            if (pos_ >= size_) return fail(size_, "end of file", "four hexadecimal digits after \\u");
            const char d = text_[pos_];
            if (!IsHex(d)) return fail(pos_, inTextFound(pos_), "four hexadecimal digits after \\u");
            unit = unit * 16 + static_cast<uint32_t>(IsDigit(d) ? d - '0' : (d | 0x20) - 'a' + 10);
        }
        return true;
    }

    // Like found(), but used inside a text or an escape: a printable character is shown as itself
    // rather than as a word, a number or a text.
    std::string inTextFound(size_t at) {
        const unsigned char c = bytes_[at];
        if (c < 0x20 || c == 0x7F) return ControlName(c);
        if (c == '"') return "'\"'";
        const size_t n = Utf8Length(bytes_, size_, at);
        if (n == 0) return "the byte " + Hex(c) + ", which is not UTF-8";
        return "'" + std::string(text_ + at, n) + "'";
    }

    // A number at pos_, as JSON writes it: -? (0 | [1-9][0-9]*) (.[0-9]+)? ([eE][+-]?[0-9]+)?
    bool number() {
        // value() has already checked that pos_ < size_ and that this byte is '-' or a digit.
        if (text_[pos_] == '-') ++pos_;
        if (!digits("a digit")) return false;
        if (pos_ < size_ && text_[pos_] == '.') {
            ++pos_;
            if (!digits("a digit after '.'")) return false;
        }
        if (pos_ < size_ && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < size_ && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
            if (!digits("a digit of the exponent")) return false;
        }
        return true;
    }

    // The digits of a number's part; a whole part of more than one digit may
    // not start with 0.
    bool digits(const char* expected) {
        if (pos_ >= size_) {
            return fail(size_, "end of file", expected, "the file ends before the " + std::string(file_) + " does: is it cut short?");
        }
        if (!IsDigit(text_[pos_])) return fail(pos_, found(pos_), expected);
        // The whole part is told apart by its expected words, "a digit"; digits of a fraction or
        // an exponent may start with 0.
        const bool wholePart = std::string_view(expected) == "a digit";
        // A leading 0 ends the whole part, so "0" and "0.5" pass and "012" fails at the '1'.
        if (wholePart && text_[pos_] == '0') {
            ++pos_;
            if (pos_ < size_ && IsDigit(text_[pos_])) {
                return fail(pos_, "'" + std::string(1, text_[pos_]) + "'", "'.', 'e' or the number's end",
                             "a number does not start with 0 unless it is 0");
            }
            return true;
        }
        while (pos_ < size_ && IsDigit(text_[pos_])) ++pos_;
        return true;
    }

    const char* text_;
    const unsigned char* bytes_;
    size_t size_;
    std::string_view file_;
    size_t faultAt_ = 0;  // the fault's byte; the file's size for its end
    std::string words_;
    // pos_ is the cursor that every step moves; the place reported is faultAt_, which fail() sets
    // on its own.
    size_t pos_ = 0;
    size_t valueEnd_ = 0;
    std::string stack_;  // the open '{' and '['
};

}  // namespace

// Each call builds a fresh Checker, so no cursor, stack or fault carries over from one text to the
// next.
std::optional<SourceFault> FindJsonSyntaxFault(std::string_view text, size_t start, std::string_view file) {
    return Checker(text, file).run(start);
}

}  // namespace zorvik
