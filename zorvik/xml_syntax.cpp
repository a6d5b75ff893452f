/*
 * Walks the bytes of a netlist once, tag by tag, to find the first break in its XML markup and
 * phrase it as "found X, expected Y" with an optional hint. Checker keeps a position and a stack
 * of open elements; run() dispatches on the byte after each '<' to skipPast, markupDeclaration,
 * endTag or startTag, which advance the position and push or pop the stack. These helpers return
 * true to go on, while fail() returns true to report a fault, which run() passes out as its
 * result. Text between tags is not checked.
 */
#include "xml_syntax.h"

#include <string_view>
#include <vector>

#include "source_position.h"

namespace zorvik {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}
bool IsNameByte(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Holds views into the caller's bytes, so the text must outlive the checker; the offsets in faults
// are byte offsets from its start.
class Checker {
public:
    Checker(const char* text, size_t size, XmlSyntaxFault& fault) : text_(text, size), fault_(fault) {}

    bool run() {
        // Skips a UTF-8 byte order mark; pos_ still counts from the file's first byte.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        bool sawRoot = false;
        while (pos_ < text_.size()) {
            if (text_[pos_] != '<') {
                ++pos_;  // text, checked no further than the parser does
                continue;
            }
            const size_t open = pos_;
            ++pos_;
            if (atEnd()) return failEnd("a tag name, '/', '?' or '!'");
            const char c = text_[pos_];
            if (c == '?') {
                if (!skipPast("?>", open, "'?>' to close the '<?' at ")) return true;
            } else if (c == '!') {
                if (!markupDeclaration(open)) return true;
            } else if (c == '/') {
                if (!endTag(open)) return true;
            } else if (IsNameStart(c)) {
                if (!startTag(open)) return true;
                sawRoot = true;
            } else {
                // For "a < b" in text, the space after '<' is reported as "found a space".
                return fail(pos_, found(pos_), "a tag name after '<'", "a '<' in text is written &lt;");
            }
        }
        // The file ended with elements still open: the innermost one is named, with where it
        // opened.
        if (!open_.empty()) {
            const Open& last = open_.back();
            return failEnd("'</" + std::string(last.name) + ">' to close the <" + std::string(last.name) +
                           "> at " + LineAndColumn(text_.data(), last.offset));
        }
        if (!sawRoot) return failEnd("an element such as <export>");
        // False: every tag was closed and at least one element was seen, so there is no fault.
        return false;
    }

private:
    // An element whose start tag is closed but whose end tag is not yet seen; name is a view into
    // the text.
    struct Open {
        std::string_view name;
        size_t offset;
    };

    bool atEnd() const { return pos_ >= text_.size(); }

    bool fail(size_t at, const std::string& found, const std::string& expected, const std::string& hint = {}) {
        fault_.offset = at;
        fault_.message = "malformed XML: found " + found + ", expected " + expected;
        if (!hint.empty()) fault_.message += "; " + hint;
        return true;
    }

    bool failEnd(const std::string& expected) {
        return fail(text_.size(), "end of file", expected, "is the file cut short?");
    }

    // Describes the byte at `at` for a message: blanks and control bytes by name, otherwise the
    // byte with any continuation bytes after it, up to 24 bytes, so "é" (C3 A9) is quoted whole.
    std::string found(size_t at) const {
        const auto c = static_cast<unsigned char>(text_[at]);
        if (c == 0) return "a NUL byte";
        if (c < 0x20) return c == '\n' || c == '\r' ? "a line break" : "a control character";
        if (c == ' ') return "a space";
        size_t end = at + 1;
        while (end < text_.size() && end - at < 24 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) ++end;
        return "'" + std::string(text_.substr(at, end - at)) + "'";
    }

    // Moves past `close`; false with a fault when the text ends first.
    bool skipPast(std::string_view close, size_t open, const std::string& expected) {
        const size_t at = text_.find(close, pos_);
        if (at == std::string_view::npos) {
            failEnd(expected + LineAndColumn(text_.data(), open));
            return false;
        }
        pos_ = at + close.size();
        return true;
    }

    // "<!--", "<![CDATA[" or "<!DOCTYPE" at `open`.
    bool markupDeclaration(size_t open) {
        const std::string_view rest = text_.substr(pos_);
        if (rest.substr(0, 3) == "!--") {
            pos_ += 3;
            return skipPast("-->", open, "'-->' to close the comment at ");
        }
        if (rest.substr(0, 8) == "![CDATA[") {
            pos_ += 8;
            return skipPast("]]>", open, "']]>' to close the CDATA section at ");
        }
        if (rest.substr(0, 8) == "!DOCTYPE") {
            // depth counts '[' against ']' so that a '>' inside an internal subset, as in
            // <!DOCTYPE x [<!ENTITY a 'b'>]>, does not close the declaration.
            int depth = 0;
            for (pos_ += 8; pos_ < text_.size(); ++pos_) {
                if (text_[pos_] == '[') ++depth;
                if (text_[pos_] == ']') --depth;
                if (text_[pos_] == '>' && depth <= 0) {
                    ++pos_;
                    return true;
                }
            }
            failEnd("'>' to close the <!DOCTYPE at " + LineAndColumn(text_.data(), open));
            return false;
        }
        // Text that ends on the beginning of one of these forms, such as "<!-", is reported as a
        // file cut short rather than as a wrong byte.
        const std::string_view forms[] = {"!--", "![CDATA[", "!DOCTYPE"};
        for (std::string_view form : forms) {
            if (rest.size() < form.size() && form.substr(0, rest.size()) == rest) {
                failEnd("'<" + std::string(form) + "'");
                return false;
            }
        }
        // Anything else is reported at the byte after '!', or at the end when nothing follows it.
        fail(pos_ + 1 < text_.size() ? pos_ + 1 : text_.size(),
             pos_ + 1 < text_.size() ? found(pos_ + 1) : "end of file", "'--' after '<!' to open a comment");
        return false;
    }

    // A name at pos_; empty with a fault when none stands there.
    std::string_view name(const std::string& expected) {
        if (atEnd()) {
            failEnd(expected);
            return {};
        }
        if (!IsNameStart(text_[pos_])) {
            fail(pos_, found(pos_), expected);
            return {};
        }
        const size_t start = pos_;
        while (pos_ < text_.size() && IsNameByte(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    void skipSpace() {
        while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    }

    bool startTag(size_t open) {
        const std::string_view tag = name("a tag name");
        for (;;) {
            // Whitespace must separate each attribute from what comes before it; spaced records
            // whether any stood here before skipSpace consumes it.
            const bool spaced = pos_ < text_.size() && IsSpace(text_[pos_]);
            skipSpace();
            const std::string closeIt = "'>' or '/>' to close the tag <" + std::string(tag) + " at " +
                                        LineAndColumn(text_.data(), open);
            // These return !fail or !failEnd, which is false, so run() stops and reports the fault
            // just set.
            if (atEnd()) return !failEnd(spaced ? "an attribute, " + closeIt : closeIt);
            const char c = text_[pos_];
            if (c == '>') {
                ++pos_;
                open_.push_back({tag, open});
                return true;
            }
            if (c == '/') {
                ++pos_;
                if (atEnd()) return !failEnd("'>' after '/'");
                if (text_[pos_] != '>') return !fail(pos_, found(pos_), "'>' after '/'");
                ++pos_;
                return true;
            }
            if (!IsNameStart(c)) return !fail(pos_, found(pos_), "an attribute name, " + closeIt);
            // For <net a="1"b="2">, 'b' follows the closing quote directly and is refused here.
            if (!spaced) return !fail(pos_, found(pos_), "a space before the attribute");
            const size_t attributeAt = pos_;
            const std::string_view attribute = name("an attribute name");
            skipSpace();
            if (atEnd()) return !failEnd("'=' after the attribute name " + std::string(attribute));
            if (text_[pos_] != '=') return !fail(pos_, found(pos_), "'=' after the attribute name " + std::string(attribute));
            ++pos_;
            skipSpace();
            if (atEnd()) return !failEnd("the value of attribute " + std::string(attribute) + " in quotes");
            const char quote = text_[pos_];
            if (quote != '"' && quote != '\'') {
                return !fail(pos_, found(pos_), "the value of attribute " + std::string(attribute) + " in quotes");
            }
            // The value runs to the next byte equal to its opening quote; its content, entities
            // among them, is not checked.
            const size_t end = text_.find(quote, pos_ + 1);
            if (end == std::string_view::npos) {
                return !failEnd("the quote that closes the value of attribute " + std::string(attribute) + " at " +
                                LineAndColumn(text_.data(), attributeAt));
            }
            // After the value the loop looks again for another attribute, '>' or "/>".
            pos_ = end + 1;
        }
    }

    bool endTag(size_t open) {
        ++pos_;  // '/'
        const std::string expected =
            open_.empty() ? std::string("no end tag, since no element is open")
                          : "'</" + std::string(open_.back().name) + ">' to close the <" +
                                std::string(open_.back().name) + "> at " +
                                LineAndColumn(text_.data(), open_.back().offset);
        const std::string_view tag = name(open_.empty() ? "a tag name" : expected);
        if (tag.empty()) return false;
        // When the file ends inside an end tag whose name so far begins the open element's name,
        // e.g. "</ne" under <nets>, the file was cut short, so end of file is reported rather than
        // a mismatch.
        if (atEnd() && !open_.empty() && open_.back().name.substr(0, tag.size()) == tag) return !failEnd(expected);
        // A wrong or surplus end tag is reported at its '<', together with the element that is
        // actually open.
        if (open_.empty() || tag != open_.back().name) {
            return !fail(open, "'</" + std::string(tag) + ">'", expected);
        }
        skipSpace();
        if (atEnd()) return !failEnd("'>' to close the end tag </" + std::string(tag));
        if (text_[pos_] != '>') return !fail(pos_, found(pos_), "'>' to close the end tag </" + std::string(tag));
        ++pos_;
        // The element is closed only once its '>' is seen.
        open_.pop_back();
        return true;
    }

    std::string_view text_;
    XmlSyntaxFault& fault_;
    size_t pos_ = 0;
    std::vector<Open> open_;
};

}  // namespace

// Runs the check into a local fault so that `fault` is left untouched when the markup holds
// together.
bool FindXmlSyntaxFault(const char* text, size_t size, XmlSyntaxFault& fault) {
    XmlSyntaxFault found;
    Checker checker(text, size, found);
    if (!checker.run()) return false;
    fault = std::move(found);
    return true;
}

}  // namespace zorvik
