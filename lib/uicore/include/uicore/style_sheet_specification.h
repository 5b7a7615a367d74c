// The registry of property definitions and value parsers. Each property has a list
// of parsers tried in order ("keyword", "number", "length", "length_percent",
// "number_length_percent", "angle", "color", "string", "transform"); shorthands
// such as "margin", "border", "flex" and "gap" expand into their properties.
// Parsers are looked up by name at every parse, so a parser installed with
// ReplaceParser takes effect for every property that names it.
#pragma once

#include <unordered_map>

#include "uicore/property.h"

namespace Rml {

using ParameterMap = std::unordered_map<String, int>;

class PropertyParser {
public:
    virtual ~PropertyParser() = default;
    // Fills `property` from `value`; false when the text is not accepted.
    virtual bool ParseValue(Property& property, const String& value, const ParameterMap& parameters) const = 0;
};

class PropertyDefinition {
public:
    struct ParserEntry {
        String parser_name;
        ParameterMap parameters;  // keywords and their values, for the keyword parser
    };

    PropertyId GetId() const { return id_; }
    const String& GetName() const { return name_; }
    bool IsInherited() const { return inherited_; }
    const Property* GetDefaultValue() const { return &default_value_; }
    const std::vector<ParserEntry>& GetParsers() const { return parsers_; }
    bool ParseValue(Property& property, const String& value) const;
    // The keyword name for a keyword value, or empty.
    String GetKeywordName(int value) const;

private:
    friend class StyleSheetSpecification;
    friend class PropertyRegistrar;
    PropertyId id_ = PropertyId::Invalid;
    String name_;
    bool inherited_ = false;
    Property default_value_;
    std::vector<ParserEntry> parsers_;
};

class StyleSheetSpecification {
public:
    // Builds the registry; called by Rml::Initialise (and on first use).
    static void Initialise();
    static void Shutdown();

    static PropertyId GetPropertyId(const String& name);
    static const String& GetPropertyName(PropertyId id);
    static const PropertyDefinition* GetProperty(PropertyId id);
    static const PropertyDefinition* GetProperty(const String& name);
    static bool IsShorthand(const String& name);

    // Registers a parser under a new name; false (and a log message) when the name is taken.
    static bool RegisterParser(const String& name, PropertyParser* parser);
    // Makes `parser` the one used under an existing name; the old one is kept alive
    // by its owner. False when no parser has that name.
    static bool ReplaceParser(const String& name, PropertyParser* parser);
    static PropertyParser* GetParser(const String& name);

    // Parses one declaration (a property or a shorthand) into the dictionary.
    static bool ParsePropertyDeclaration(PropertyDictionary& dictionary, const String& name, const String& value);
};

}  // namespace Rml
