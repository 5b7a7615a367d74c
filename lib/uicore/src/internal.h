// Shared internals of the UI core (not installed).
#pragma once

#include "uicore/rml.h"

namespace Rml::detail {

// Plug-in notifications.
void NotifyDocumentLoad(ElementDocument* document);
void NotifyDocumentUnload(ElementDocument* document);
void NotifyContextCreate(Context* context);
void NotifyContextDestroy(Context* context);
void NotifyElementCreate(Element* element);
void NotifyElementDestroy(Element* element);

// Text helpers.
String Trim(const String& s);
String ToLower(String s);
StringList SplitWhitespace(const String& s);
// Splits at top-level commas (not inside parentheses).
StringList SplitTopLevel(const String& s, char separator);
String EscapeRml(const String& text);

// Parses RML content into `parent`, appending children. False on a syntax error,
// with a message naming the line and column.
bool ParseRml(Element* parent, const String& rml, String& error);

// Dispatches an event through the element's ancestors; true when not stopped.
bool DispatchEvent(Element* target, EventId id, const String& type, const Dictionary& parameters);

// The font size of the root element of `element`'s document (for rem).
float RootFontSize(const Element* element);

// The core's own style sheet for its built-in elements (form controls and their
// parts, scroll bars); it comes before every document sheet in the cascade.
const StyleSheet& DefaultStyleSheet();
// The instancer of a built-in tag ("input", "select"), or null.
ElementInstancer* BuiltInInstancer(const String& tag);

// Scroll bars: internal children that an element with overflow auto or scroll
// shows along the far edges of its padding box.
bool IsScrollbar(const Element* element);
// The element's vertical or horizontal scroll bar; made when missing and asked for.
Element* GetScrollbar(Element* element, bool vertical, bool create);
enum class ScrollbarPart { Track = 0, Bar = 1, ArrowDec = 2, ArrowInc = 3 };
Element* GetScrollbarPart(Element* scrollbar, ScrollbarPart part);

// Changes whenever glyph geometry made earlier may no longer be valid (the engine
// changed, fonts were loaded, glyph pages were released); 0 while an
// application engine is set, whose glyphs painting never keeps.
uint64_t GlyphGeneration();
void BumpGlyphGeneration();

}  // namespace Rml::detail
