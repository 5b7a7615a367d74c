// Style sheets: RCSS text parsed into rules (selector + declarations).
//
// Supported selectors: type, universal, #id, .class, tag.class, [attr], [attr=value],
// descendant and child (>) combinators, grouping (a, b), and the pseudo-classes
// :hover, :active, :focus, :checked, :disabled (any name set with SetPseudoClass),
// and :not(compound). Rules are ordered by specificity and then by source order.
#pragma once

#include <unordered_map>

#include "uicore/property.h"

namespace Rml {

// A readable source of bytes with a name for error messages.
class Stream {
public:
    virtual ~Stream() = default;
    virtual size_t Read(void* buffer, size_t bytes) = 0;
    const String& GetSourceURL() const { return source_url_; }
    void SetSourceURL(const String& url) { source_url_ = url; }
    String ReadAll();

private:
    String source_url_;
};

class StreamMemory : public Stream {
public:
    StreamMemory(const byte* data, size_t size) : data_(reinterpret_cast<const char*>(data), size) {}
    explicit StreamMemory(String text) : data_(std::move(text)) {}
    size_t Read(void* buffer, size_t bytes) override;

private:
    String data_;
    size_t position_ = 0;
};

struct SelectorCompound;
struct Selector;
struct StyleRule;

class StyleSheet {
public:
    StyleSheet();
    ~StyleSheet();
    StyleSheet(const StyleSheet&);
    StyleSheet& operator=(const StyleSheet&);

    // Parses RCSS text and appends its rules; returns false when it had errors (they
    // are logged with the source name and line; the valid rules are kept).
    bool Parse(const String& text, const String& source_name);
    // Appends the rules of `other` after this sheet's, so they win ties.
    void Merge(const StyleSheet& other);
    size_t GetNumRules() const;
    // The declarations of every rule matching `element`, lowest precedence first.
    void GetMatchingRules(const Element& element, std::vector<const StyleRule*>& out) const;

private:
    friend class StyleSheetContainer;
    void AddRule(std::shared_ptr<const StyleRule> rule);

    std::vector<std::shared_ptr<const StyleRule>> rules_;
    int next_order_ = 0;
    // Rules by the most selective part of their rightmost compound, so that matching
    // looks only at rules that can apply.
    std::unordered_map<String, std::vector<size_t>> by_id_, by_class_, by_tag_;
    std::vector<size_t> universal_;
};

// Matching and parsing of single selectors (also used by QuerySelector).
namespace SelectorMatching {
std::shared_ptr<const Selector> Parse(const String& text);
bool Matches(const Selector& selector, const Element& element);
int GetSpecificity(const Selector& selector);
}  // namespace SelectorMatching

struct StyleRule {
    std::shared_ptr<const Selector> selector;
    int specificity = 0;
    int order = 0;
    PropertyDictionary properties;
};

// A set of style sheets loaded together, as a document holds them.
class StyleSheetContainer {
public:
    // Reads the whole stream as RCSS; false when the text had errors (the valid rules are kept).
    bool LoadStyleSheetContainer(Stream* stream, int begin_line_number = 1);
    // Appends the other container's rules after this one's.
    void MergeStyleSheetContainer(const StyleSheetContainer& other);
    // A new container: a copy of this one with `other` merged in.
    SharedPtr<StyleSheetContainer> CombineStyleSheetContainer(const StyleSheetContainer& other) const;
    const StyleSheet* GetCompiledStyleSheet() const { return &sheet_; }
    StyleSheet* GetCompiledStyleSheet() { return &sheet_; }

private:
    StyleSheet sheet_;
};

}  // namespace Rml
