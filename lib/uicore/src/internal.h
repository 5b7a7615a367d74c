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

}  // namespace Rml::detail
