#include "uicore/style_sheet.h"

#include <algorithm>
#include <cctype>

#include "internal.h"

namespace Rml {

struct SelectorCompound {
    String tag;  // empty: any
    String id;
    StringList classes;
    StringList pseudo_classes;
    std::vector<std::pair<String, String>> attributes;  // value "\x01" means "present"
    std::vector<SelectorCompound> negations;
};

// Compounds from left to right; combinators[i] joins compounds[i] and compounds[i + 1]
// (' ' for descendant, '>' for child).
struct Selector {
    std::vector<SelectorCompound> compounds;
    std::vector<char> combinators;
};

namespace {

const char kPresent[] = "\x01";

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// Parses one compound starting at `pos`; false on a syntax error.
bool ParseCompound(const String& s, size_t& pos, SelectorCompound& out, int depth) {
    auto read_name = [&](String& name) {
        size_t start = pos;
        while (pos < s.size() && IsNameChar(s[pos])) ++pos;
        name = s.substr(start, pos - start);
        return !name.empty();
    };
    bool any = false;
    if (pos < s.size() && s[pos] == '*') {
        ++pos;
        any = true;
    } else if (pos < s.size() && IsNameChar(s[pos])) {
        read_name(out.tag);
        out.tag = detail::ToLower(out.tag);
        any = true;
    }
    while (pos < s.size()) {
        char c = s[pos];
        if (c == '#') {
            ++pos;
            if (!read_name(out.id)) return false;
        } else if (c == '.') {
            ++pos;
            String name;
            if (!read_name(name)) return false;
            out.classes.push_back(name);
        } else if (c == ':') {
            ++pos;
            if (pos < s.size() && s[pos] == ':') ++pos;  // pseudo-elements never match
            String name;
            if (!read_name(name)) return false;
            name = detail::ToLower(name);
            if (name == "not") {
                if (pos >= s.size() || s[pos] != '(' || depth > 4) return false;
                ++pos;
                while (pos < s.size() && s[pos] == ' ') ++pos;
                SelectorCompound negated;
                if (!ParseCompound(s, pos, negated, depth + 1)) return false;
                while (pos < s.size() && s[pos] == ' ') ++pos;
                if (pos >= s.size() || s[pos] != ')') return false;
                ++pos;
                out.negations.push_back(std::move(negated));
            } else {
                out.pseudo_classes.push_back(name);
            }
        } else if (c == '[') {
            ++pos;
            String name;
            if (!read_name(name)) return false;
            String value = kPresent;
            if (pos < s.size() && s[pos] == '=') {
                ++pos;
                if (pos < s.size() && (s[pos] == '"' || s[pos] == '\'')) {
                    char q = s[pos++];
                    size_t end = s.find(q, pos);
                    if (end == String::npos) return false;
                    value = s.substr(pos, end - pos);
                    pos = end + 1;
                } else {
                    read_name(value);
                }
            }
            if (pos >= s.size() || s[pos] != ']') return false;
            ++pos;
            out.attributes.push_back({name, value});
        } else {
            break;
        }
        any = true;
    }
    return any;
}

bool CompoundMatches(const SelectorCompound& c, const Element& e) {
    if (!c.tag.empty() && c.tag != e.GetTagName()) return false;
    if (!c.id.empty() && c.id != e.GetId()) return false;
    for (const String& cls : c.classes)
        if (!e.IsClassSet(cls)) return false;
    for (const String& pc : c.pseudo_classes)
        if (!e.IsPseudoClassSet(pc)) return false;
    for (const auto& [name, value] : c.attributes) {
        const Variant* v = e.GetAttribute(name);
        if (!v) return false;
        if (value != kPresent && v->Get<String>() != value) return false;
    }
    for (const SelectorCompound& n : c.negations)
        if (CompoundMatches(n, e)) return false;
    return true;
}

// Matches compounds [0, index] with compounds[index] against `e`.
bool MatchFrom(const Selector& sel, int index, const Element* e) {
    if (!CompoundMatches(sel.compounds[index], *e)) return false;
    if (index == 0) return true;
    char comb = sel.combinators[index - 1];
    if (comb == '>') {
        const Element* p = e->GetParentNode();
        return p && MatchFrom(sel, index - 1, p);
    }
    for (const Element* p = e->GetParentNode(); p; p = p->GetParentNode())
        if (MatchFrom(sel, index - 1, p)) return true;
    return false;
}

int CompoundSpecificity(const SelectorCompound& c) {
    int s = (c.id.empty() ? 0 : 10000) + 100 * int(c.classes.size() + c.pseudo_classes.size() + c.attributes.size()) +
            (c.tag.empty() ? 0 : 1);
    for (const auto& n : c.negations) s += CompoundSpecificity(n);
    return s;
}

int LineOf(const String& text, size_t pos) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + std::min(pos, text.size()), '\n'));
}

}  // namespace

namespace SelectorMatching {

std::shared_ptr<const Selector> Parse(const String& text_in) {
    String s = detail::Trim(text_in);
    auto sel = std::make_shared<Selector>();
    size_t pos = 0;
    while (pos < s.size()) {
        SelectorCompound compound;
        if (!ParseCompound(s, pos, compound, 0)) return nullptr;
        sel->compounds.push_back(std::move(compound));
        bool space = false;
        while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) {
            ++pos;
            space = true;
        }
        if (pos >= s.size()) break;
        char comb = ' ';
        if (s[pos] == '>') {
            comb = '>';
            ++pos;
            while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) ++pos;
        } else if (!space) {
            return nullptr;
        }
        sel->combinators.push_back(comb);
    }
    if (sel->compounds.empty() || sel->combinators.size() + 1 != sel->compounds.size()) return nullptr;
    return sel;
}

bool Matches(const Selector& selector, const Element& element) {
    return MatchFrom(selector, static_cast<int>(selector.compounds.size()) - 1, &element);
}

int GetSpecificity(const Selector& selector) {
    int s = 0;
    for (const auto& c : selector.compounds) s += CompoundSpecificity(c);
    return s;
}

}  // namespace SelectorMatching

StyleSheet::StyleSheet() = default;
StyleSheet::~StyleSheet() = default;
StyleSheet::StyleSheet(const StyleSheet&) = default;
StyleSheet& StyleSheet::operator=(const StyleSheet&) = default;

size_t StyleSheet::GetNumRules() const { return rules_.size(); }

bool StyleSheet::Parse(const String& text_in, const String& source_name) {
    // Drop comments, keeping line breaks so that line numbers stay right.
    String text;
    text.reserve(text_in.size());
    bool ok = true;
    for (size_t i = 0; i < text_in.size(); ++i) {
        if (text_in[i] == '/' && i + 1 < text_in.size() && text_in[i + 1] == '*') {
            size_t end = text_in.find("*/", i + 2);
            if (end == String::npos) {
                Log::Message(Log::LT_WARNING, "%s:%d: unterminated comment", source_name.c_str(), LineOf(text_in, i));
                ok = false;
                end = text_in.size();
            }
            for (size_t j = i; j < end && j < text_in.size(); ++j)
                if (text_in[j] == '\n') text.push_back('\n');
            i = end + 1;
            continue;
        }
        text.push_back(text_in[i]);
    }

    size_t pos = 0;
    while (pos < text.size()) {
        size_t open = text.find_first_of("{}", pos);
        if (open == String::npos) {
            if (!detail::Trim(text.substr(pos)).empty()) {
                Log::Message(Log::LT_WARNING, "%s:%d: selector without a declaration block", source_name.c_str(),
                             LineOf(text, pos));
                ok = false;
            }
            break;
        }
        if (text[open] == '}') {
            Log::Message(Log::LT_WARNING, "%s:%d: unexpected '}'", source_name.c_str(), LineOf(text, open));
            ok = false;
            pos = open + 1;
            continue;
        }
        String prelude = detail::Trim(text.substr(pos, open - pos));
        // Find the matching close brace (nested blocks belong to at-rules).
        int depth = 0;
        size_t close = open;
        for (; close < text.size(); ++close) {
            if (text[close] == '{') ++depth;
            else if (text[close] == '}' && --depth == 0) break;
        }
        if (close >= text.size()) {
            Log::Message(Log::LT_WARNING, "%s:%d: missing '}'", source_name.c_str(), LineOf(text, open));
            ok = false;
        }
        String body = text.substr(open + 1, std::min(close, text.size()) - open - 1);
        int line = LineOf(text, pos + (text.substr(pos, open - pos).find_first_not_of(" \t\r\n") == String::npos
                                           ? 0
                                           : text.substr(pos, open - pos).find_first_not_of(" \t\r\n")));
        pos = close + 1;

        if (!prelude.empty() && prelude[0] == '@') {
            Log::Message(Log::LT_INFO, "%s:%d: at-rule '%s' ignored", source_name.c_str(), line, prelude.c_str());
            continue;
        }
        if (body.find('{') != String::npos) {
            Log::Message(Log::LT_WARNING, "%s:%d: nested block in rule '%s'", source_name.c_str(), line, prelude.c_str());
            ok = false;
            continue;
        }

        PropertyDictionary properties;
        for (const String& decl : detail::SplitTopLevel(body, ';')) {
            if (decl.empty()) continue;
            size_t colon = decl.find(':');
            if (colon == String::npos) {
                Log::Message(Log::LT_WARNING, "%s:%d: declaration '%s' has no ':'", source_name.c_str(), line, decl.c_str());
                ok = false;
                continue;
            }
            String name = decl.substr(0, colon), value = decl.substr(colon + 1);
            if (!StyleSheetSpecification::ParsePropertyDeclaration(properties, name, value)) {
                Log::Message(Log::LT_WARNING, "%s:%d: invalid declaration '%s'", source_name.c_str(), line,
                             detail::Trim(decl).c_str());
                ok = false;
            }
        }

        for (const String& sel_text : detail::SplitTopLevel(prelude, ',')) {
            auto selector = SelectorMatching::Parse(sel_text);
            if (!selector) {
                Log::Message(Log::LT_WARNING, "%s:%d: invalid selector '%s'", source_name.c_str(), line, sel_text.c_str());
                ok = false;
                continue;
            }
            auto rule = std::make_shared<StyleRule>();
            rule->selector = selector;
            rule->specificity = SelectorMatching::GetSpecificity(*selector);
            rule->order = next_order_++;
            rule->properties = properties;
            AddRule(std::move(rule));
        }
    }
    return ok;
}

void StyleSheet::Merge(const StyleSheet& other) {
    for (const auto& r : other.rules_) {
        auto copy = std::make_shared<StyleRule>(*r);
        copy->order = next_order_++;
        AddRule(std::move(copy));
    }
}

void StyleSheet::AddRule(std::shared_ptr<const StyleRule> rule) {
    size_t index = rules_.size();
    const SelectorCompound& key = rule->selector->compounds.back();
    if (!key.id.empty()) by_id_[key.id].push_back(index);
    else if (!key.classes.empty()) by_class_[key.classes.front()].push_back(index);
    else if (!key.tag.empty()) by_tag_[key.tag].push_back(index);
    else universal_.push_back(index);
    rules_.push_back(std::move(rule));
}

void StyleSheet::GetMatchingRules(const Element& element, std::vector<const StyleRule*>& out) const {
    out.clear();
    auto consider = [&](const std::vector<size_t>& candidates) {
        for (size_t i : candidates)
            if (SelectorMatching::Matches(*rules_[i]->selector, element)) out.push_back(rules_[i].get());
    };
    auto lookup = [&](const std::unordered_map<String, std::vector<size_t>>& map, const String& key) {
        if (key.empty()) return;
        auto it = map.find(key);
        if (it != map.end()) consider(it->second);
    };
    lookup(by_id_, element.GetId());
    for (const String& c : element.GetClassList()) lookup(by_class_, c);
    lookup(by_tag_, element.GetTagName());
    consider(universal_);
    std::sort(out.begin(), out.end(), [](const StyleRule* a, const StyleRule* b) {
        return a->specificity != b->specificity ? a->specificity < b->specificity : a->order < b->order;
    });
}

bool StyleSheetContainer::LoadStyleSheetContainer(Stream* stream, int begin_line_number) {
    if (!stream) return false;
    String text = stream->ReadAll();
    String prefix(static_cast<size_t>(std::max(0, begin_line_number - 1)), '\n');
    return sheet_.Parse(prefix + text, stream->GetSourceURL());
}

void StyleSheetContainer::MergeStyleSheetContainer(const StyleSheetContainer& other) { sheet_.Merge(other.sheet_); }

SharedPtr<StyleSheetContainer> StyleSheetContainer::CombineStyleSheetContainer(const StyleSheetContainer& other) const {
    auto result = std::make_shared<StyleSheetContainer>(*this);
    result->MergeStyleSheetContainer(other);
    return result;
}

}  // namespace Rml
