// The RML parser behind SetInnerRML: text, elements with attributes, self-closing
// and void tags, comments, and the entities &lt; &gt; &amp; &quot; &apos; &nbsp;
// and numeric character references. Works with an explicit stack, so deep nesting
// cannot exhaust the call stack.
#include <cctype>

#include "internal.h"

namespace Rml::detail {

namespace {

constexpr size_t kMaxDepth = 256;

void AppendUtf8(String& out, unsigned long cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Replaces entities; an unknown or unterminated one is kept as written.
String DecodeEntities(const String& in) {
    String out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '&') {
            out.push_back(in[i]);
            continue;
        }
        size_t semi = in.find(';', i + 1);
        if (semi == String::npos || semi - i > 10) {
            out.push_back('&');
            continue;
        }
        String name = in.substr(i + 1, semi - i - 1);
        if (name == "lt") out.push_back('<');
        else if (name == "gt") out.push_back('>');
        else if (name == "amp") out.push_back('&');
        else if (name == "quot") out.push_back('"');
        else if (name == "apos") out.push_back('\'');
        else if (name == "nbsp") AppendUtf8(out, 0xA0);
        else if (name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            String digits = name.substr(hex ? 2 : 1);
            bool valid = !digits.empty();
            for (char c : digits)
                valid = valid &&
                        (hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c)));
            if (!valid) {
                out.push_back('&');
                continue;
            }
            AppendUtf8(out, digits.size() > 8 ? 0xFFFD : std::stoul(digits, nullptr, hex ? 16 : 10));
        } else {
            out.push_back('&');
            continue;
        }
        i = semi;
    }
    return out;
}

bool IsVoidTag(const String& tag) { return tag == "br" || tag == "img" || tag == "input" || tag == "hr"; }

bool IsTagNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.';
}

struct Parser {
    const String& text;
    size_t pos = 0;
    String error;

    void Fail(const String& what, size_t at) {
        if (!error.empty()) return;
        int line = 1, column = 1;
        for (size_t i = 0; i < at && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
    }

    void SkipSpace() {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    }

    String ReadName() {
        size_t start = pos;
        while (pos < text.size() && IsTagNameChar(text[pos])) ++pos;
        return text.substr(start, pos - start);
    }
};

}  // namespace

bool ParseRml(Element* root, const String& rml, String& error) {
    Parser p{rml};
    std::vector<Element*> stack{root};
    auto flush_text = [&](size_t begin, size_t end) {
        if (end <= begin) return;
        String raw = rml.substr(begin, end - begin);
        // Whitespace that spans lines is markup formatting and is dropped; a blank
        // on one line (between two inline tags) separates words and is kept.
        bool blank = true, newline = false;
        for (char c : raw) {
            blank = blank && std::isspace(static_cast<unsigned char>(c));
            newline = newline || c == '\n';
        }
        if (blank && newline) return;
        ElementPtr node = Factory::InstanceElement(stack.back(), "#text", "#text", {});
        if (auto* text = dynamic_cast<ElementText*>(node.get())) text->SetText(DecodeEntities(raw));
        stack.back()->AppendChild(std::move(node));
    };

    size_t text_start = 0;
    while (p.pos < rml.size() && p.error.empty()) {
        if (rml[p.pos] != '<') {
            ++p.pos;
            continue;
        }
        flush_text(text_start, p.pos);
        size_t tag_start = p.pos;
        ++p.pos;
        if (rml.compare(p.pos, 3, "!--") == 0) {
            size_t end = rml.find("-->", p.pos + 3);
            if (end == String::npos) {
                p.Fail("unterminated comment", tag_start);
                break;
            }
            p.pos = end + 3;
            text_start = p.pos;
            continue;
        }
        if (p.pos < rml.size() && rml[p.pos] == '/') {
            ++p.pos;
            String name = p.ReadName();
            p.SkipSpace();
            if (p.pos >= rml.size() || rml[p.pos] != '>') {
                p.Fail("malformed closing tag", tag_start);
                break;
            }
            ++p.pos;
            if (stack.size() < 2 || stack.back()->GetTagName() != name) {
                p.Fail("closing tag </" + name + "> does not match " +
                           (stack.size() < 2 ? String("any open tag") : "<" + stack.back()->GetTagName() + ">"),
                       tag_start);
                break;
            }
            stack.pop_back();
            text_start = p.pos;
            continue;
        }
        String name = p.ReadName();
        if (name.empty()) {
            p.Fail("expected a tag name after '<'", tag_start);
            break;
        }
        XMLAttributes attributes;
        bool self_closing = false;
        for (;;) {
            p.SkipSpace();
            if (p.pos >= rml.size()) {
                p.Fail("unterminated tag <" + name + ">", tag_start);
                break;
            }
            char c = rml[p.pos];
            if (c == '>') {
                ++p.pos;
                break;
            }
            if (c == '/') {
                if (p.pos + 1 < rml.size() && rml[p.pos + 1] == '>') {
                    self_closing = true;
                    p.pos += 2;
                    break;
                }
                p.Fail("stray '/' in tag <" + name + ">", p.pos);
                break;
            }
            size_t attr_at = p.pos;
            String attr = p.ReadName();
            if (attr.empty()) {
                p.Fail("invalid character in tag <" + name + ">", attr_at);
                break;
            }
            p.SkipSpace();
            String value;
            if (p.pos < rml.size() && rml[p.pos] == '=') {
                ++p.pos;
                p.SkipSpace();
                if (p.pos < rml.size() && (rml[p.pos] == '"' || rml[p.pos] == '\'')) {
                    char quote = rml[p.pos++];
                    size_t end = rml.find(quote, p.pos);
                    if (end == String::npos) {
                        p.Fail("unterminated attribute value in <" + name + ">", attr_at);
                        break;
                    }
                    value = DecodeEntities(rml.substr(p.pos, end - p.pos));
                    p.pos = end + 1;
                } else {
                    size_t start = p.pos;
                    while (p.pos < rml.size() && !std::isspace(static_cast<unsigned char>(rml[p.pos])) &&
                           rml[p.pos] != '>' && rml[p.pos] != '/')
                        ++p.pos;
                    value = DecodeEntities(rml.substr(start, p.pos - start));
                }
            }
            attributes[attr] = Variant(value);
        }
        if (!p.error.empty()) break;
        if (stack.size() > kMaxDepth) {
            p.Fail("elements nested too deeply", tag_start);
            break;
        }
        ElementPtr element = Factory::InstanceElement(stack.back(), name, name, attributes);
        if (!element) {
            p.Fail("no element could be made for <" + name + ">", tag_start);
            break;
        }
        Element* raw = stack.back()->AppendChild(std::move(element));
        if (!self_closing && !IsVoidTag(name)) stack.push_back(raw);
        text_start = p.pos;
    }
    if (p.error.empty()) {
        flush_text(text_start, rml.size());
        if (stack.size() > 1) p.Fail("unclosed tag <" + stack.back()->GetTagName() + ">", rml.size());
    }
    error = p.error;
    return error.empty();
}

}  // namespace Rml::detail
