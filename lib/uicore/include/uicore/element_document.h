// ElementDocument: the root element of one document inside a context. It owns the
// document's style sheets, is shown or hidden as a whole, and has a place in the
// context's stacking order.
#pragma once

#include "uicore/element.h"
#include "uicore/style_sheet.h"

namespace Rml {

enum class ModalFlag { None, Modal, Keep };
enum class FocusFlag { None, Document, Keep, Auto };

// What a document's header carries: its source (for relative paths) and inline RCSS.
struct DocumentHeader {
    String source;
    StringList rcss_inline;
};

class ElementDocument : public Element {
public:
    explicit ElementDocument(const String& tag = "body");
    ~ElementDocument() override;

    Context* GetContext() const { return context_; }
    const String& GetSourceURL() const { return source_url_; }
    void SetTitle(const String& title) { title_ = title; }
    const String& GetTitle() const { return title_; }
    // Takes the source URL and the inline style sheets of a header.
    void ProcessHeader(const DocumentHeader* header);

    void SetStyleSheetContainer(SharedPtr<StyleSheetContainer> container);
    const SharedPtr<StyleSheetContainer>& GetStyleSheetContainer() const { return style_sheets_; }
    const StyleSheet* GetStyleSheet() const;

    // Makes the document visible, pulls it to the front and moves focus per the flags.
    void Show(ModalFlag modal_flag = ModalFlag::None, FocusFlag focus_flag = FocusFlag::Auto);
    void Hide();
    // Removes the document from its context at the end of the next update.
    void Close();
    void PullToFront();
    void PushToBack();
    bool IsModal() const { return modal_; }

    ElementPtr CreateElement(const String& name);
    ElementPtr CreateTextNode(const String& text);

    // The next element in tab order from `current` (tab-index auto, focusable,
    // visible); wraps around. Null when there is none.
    Element* FindNextTabElement(Element* current, bool forward);

    // Brings style and layout up to date (the context calls this in Update); only
    // what was marked out of date is redone. True when the layout was redone.
    bool UpdateDocument();
    // Layout must be redone before geometry is read again.
    void DirtyLayout() { layout_dirty_ = true; }
    // Whether the layout is out of date; pending style changes are computed first,
    // since they decide whether boxes moved.
    bool IsLayoutDirty();
    void UpdateLayout();
    // Some element's style must be computed again (Element::DirtyStyle marks it).
    void DirtyStyleOfSome() { style_dirty_ = true; }

private:
    friend class Context;
    void UpdateStyles();
    Context* context_ = nullptr;
    String source_url_;
    String title_;
    SharedPtr<StyleSheetContainer> style_sheets_;
    bool modal_ = false;
    bool layout_dirty_ = true;
    bool style_dirty_ = true;
};

}  // namespace Rml
