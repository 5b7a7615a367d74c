#include "uicore/element_form_control_input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "internal.h"

namespace Rml {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte offset of the character at `index` (the end for indices past it).
size_t ByteOffset(const String& s, int index) {
    size_t i = 0;
    for (int n = 0; i < s.size() && n < index; ++n) {
        ++i;
        while (i < s.size() && IsContinuation(static_cast<unsigned char>(s[i]))) ++i;
    }
    return i;
}

int CountCharacters(const String& s) {
    int n = 0;
    for (char c : s)
        if (!IsContinuation(static_cast<unsigned char>(c))) ++n;
    return n;
}

// Keeps the well-formed UTF-8 sequences of `text` that are not control characters.
String FilterText(const String& text) {
    String out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        bool ok = length > 0 && i + length <= text.size() && !(c >= 0xC0 && c < 0xC2) && c < 0xF5;
        for (size_t k = 1; ok && k < length; ++k) ok = IsContinuation(static_cast<unsigned char>(text[i + k]));
        if (!ok) {
            ++i;
            continue;
        }
        if (!(length == 1 && (c < 0x20 || c == 0x7F))) out.append(text, i, length);
        i += length;
    }
    return out;
}

double Now() { return GetSystemInterface()->GetElapsedTime(); }

}  // namespace

// Extends the selection while the pointer drags across the field.
class ElementFormControlInput::DragListener : public EventListener {
public:
    explicit DragListener(ElementFormControlInput* owner) : owner_(owner) {}
    void ProcessEvent(Event& event) override {
        if (event.GetTargetElement() != owner_) return;
        if (event.GetId() == EventId::Dragend) {
            owner_->selecting_ = false;
        } else if (owner_->selecting_) {
            owner_->MoveCaret(owner_->PositionAt(event.GetParameter<float>("mouse_x", 0)), true);
        }
    }

private:
    ElementFormControlInput* owner_;
};

ElementFormControlInput::ElementFormControlInput(const String& tag)
    : ElementFormControl(tag), drag_listener_(std::make_unique<DragListener>(this)) {
    text_ = AppendChild(std::make_unique<ElementText>(), false)->GetObserverPtr();
    ElementPtr strut = std::make_unique<Element>("#strut");
    strut->SetProperty(PropertyId::Display, Property(Style::Display::InlineBlock, Unit::KEYWORD));
    strut->SetProperty(PropertyId::Width, Property(0.0f, Unit::PX));
    strut->SetProperty(PropertyId::Height, Property(0.0f, Unit::PX));
    strut_ = AppendChild(std::move(strut), false)->GetObserverPtr();
    AddEventListener(EventId::Drag, drag_listener_.get());
    AddEventListener(EventId::Dragend, drag_listener_.get());
    UpdateType();
}

ElementFormControlInput::~ElementFormControlInput() = default;

String ElementFormControlInput::GetValue() const { return value_; }

void ElementFormControlInput::SetValue(const String& value) { SetAttribute("value", value); }

void ElementFormControlInput::OnAttributeChange(const ElementAttributes& changed) {
    ElementFormControl::OnAttributeChange(changed);
    if (changed.count("type") || changed.count("class")) UpdateType();
    if (auto it = changed.find("value"); it != changed.end()) {
        String value = it->second.GetType() == Variant::NONE ? String() : it->second.Get<String>();
        if (value != value_) {
            // A value set from outside: the caret goes to its end.
            value_ = value;
            length_ = CountCharacters(value_);
            caret_ = anchor_ = length_;
            UpdateDisplay();
        }
    }
    if (changed.count("disabled") && IsDisabled()) {
        selecting_ = false;
        Blur();
    }
}

void ElementFormControlInput::UpdateType() {
    String type = detail::ToLower(GetAttribute<String>("type", "text"));
    if (type.empty()) type = "text";
    if (type != type_) SetClass(type_, false);
    type_ = type;
    SetClass(type_, true);
    text_field_ = type_ == "text" || type_ == "password";
    UpdateDisplay();
}

void ElementFormControlInput::UpdateDisplay() {
    display_ = !text_field_ ? String() : IsPassword() ? String(static_cast<size_t>(length_), '*') : value_;
    if (Element* text = text_.get())
        if (ElementText* t = text->AsText()) t->SetText(display_);
}

bool ElementFormControlInput::Editable() const { return text_field_ && !IsDisabled(); }

void ElementFormControlInput::SetSelectionRange(int selection_start, int selection_end) {
    int start = std::clamp(selection_start, 0, length_);
    int end = std::clamp(selection_end, 0, length_);
    if (end < start) end = start;
    anchor_ = start;
    caret_ = end;
    last_activity_ = Now();
    ScrollToCaret();
}

void ElementFormControlInput::GetSelection(int* selection_start, int* selection_end, String* selected_text) const {
    int start = std::min(caret_, anchor_), end = std::max(caret_, anchor_);
    if (selection_start) *selection_start = start;
    if (selection_end) *selection_end = end;
    if (selected_text) {
        size_t a = ByteOffset(value_, start), b = ByteOffset(value_, end);
        *selected_text = value_.substr(a, b - a);
    }
}

void ElementFormControlInput::Select() { SetSelectionRange(0, length_); }

// --- editing -------------------------------------------------------------------------

bool ElementFormControlInput::DeleteSelection() {
    if (caret_ == anchor_) return false;
    int start = std::min(caret_, anchor_), end = std::max(caret_, anchor_);
    size_t a = ByteOffset(value_, start), b = ByteOffset(value_, end);
    value_.erase(a, b - a);
    length_ -= end - start;
    caret_ = anchor_ = start;
    UpdateDisplay();
    return true;
}

bool ElementFormControlInput::InsertText(const String& text) {
    String clean = FilterText(text);
    bool changed = DeleteSelection();
    if (clean.empty()) return changed;
    value_.insert(ByteOffset(value_, caret_), clean);
    int n = CountCharacters(clean);
    length_ += n;
    caret_ = anchor_ = caret_ + n;
    UpdateDisplay();
    return true;
}

void ElementFormControlInput::MoveCaret(int position, bool extend) {
    caret_ = std::clamp(position, 0, length_);
    if (!extend) anchor_ = caret_;
    last_activity_ = Now();
    ScrollToCaret();
}

// Last step of every edit: `this` may be gone once the change has been delivered.
void ElementFormControlInput::CommitEdit() {
    last_activity_ = Now();
    ObserverPtr<Element> alive = GetObserverPtr();
    ScrollToCaret();  // may send "scroll"
    if (alive) DispatchChange(value_);
}

bool ElementFormControlInput::IsWordCharacter(int index) const {
    unsigned char c = static_cast<unsigned char>(value_[ByteOffset(value_, index)]);
    return c >= 0x80 || std::isalnum(c) || c == '_';
}

// A password is one word: its spacing is not given away.
int ElementFormControlInput::WordStart(int from) const {
    if (IsPassword()) return 0;
    int i = from;
    while (i > 0 && !IsWordCharacter(i - 1)) --i;
    while (i > 0 && IsWordCharacter(i - 1)) --i;
    return i;
}

int ElementFormControlInput::WordEnd(int from) const {
    if (IsPassword()) return length_;
    int i = from;
    while (i < length_ && !IsWordCharacter(i)) ++i;
    while (i < length_ && IsWordCharacter(i)) ++i;
    return i;
}

void ElementFormControlInput::ProcessDefaultAction(Event& event) {
    if (event.GetTargetElement() != this) return;
    switch (event.GetId()) {
    case EventId::Focus:
        last_activity_ = Now();
        if (Editable()) GetSystemInterface()->ActivateKeyboard(GetCaretPosition(), GetCaretHeight());
        break;
    case EventId::Blur:
        selecting_ = false;
        if (text_field_) GetSystemInterface()->DeactivateKeyboard();
        break;
    case EventId::Mousedown:
        if (!Editable() || event.GetParameter<int>("button", 0) != 0) break;
        selecting_ = true;
        MoveCaret(PositionAt(event.GetParameter<float>("mouse_x", 0)), event.GetParameter<int>("shift_key", 0) != 0);
        break;
    case EventId::Mouseup: selecting_ = false; break;
    case EventId::Dblclick: {
        if (!Editable()) break;
        // The word around the caret (everything in a password).
        int start = caret_, end = caret_;
        if (IsPassword()) {
            start = 0;
            end = length_;
        }
        while (start > 0 && IsWordCharacter(start - 1)) --start;
        while (end < length_ && IsWordCharacter(end)) ++end;
        SetSelectionRange(start, end);
        break;
    }
    case EventId::Textinput:
        if (!Editable()) break;
        event.StopPropagation();
        if (InsertText(event.GetParameter<String>("text", ""))) CommitEdit();
        break;
    case EventId::Keydown: {
        if (!Editable()) break;
        auto key = static_cast<Input::KeyIdentifier>(event.GetParameter<int>("key_identifier", 0));
        bool shift = event.GetParameter<int>("shift_key", 0) != 0;
        bool ctrl = event.GetParameter<int>("ctrl_key", 0) != 0;
        int start = std::min(caret_, anchor_), end = std::max(caret_, anchor_);
        bool edited = false;
        ObserverPtr<Element> alive = GetObserverPtr();  // moving the caret may send "scroll"
        switch (key) {
        case Input::KI_LEFT:
            if (!shift && start != end) MoveCaret(start, false);
            else MoveCaret(ctrl ? WordStart(caret_) : caret_ - 1, shift);
            break;
        case Input::KI_RIGHT:
            if (!shift && start != end) MoveCaret(end, false);
            else MoveCaret(ctrl ? WordEnd(caret_) : caret_ + 1, shift);
            break;
        case Input::KI_HOME: MoveCaret(0, shift); break;
        case Input::KI_END: MoveCaret(length_, shift); break;
        case Input::KI_BACK:
            if (start == end && caret_ > 0) anchor_ = ctrl ? WordStart(caret_) : caret_ - 1;
            edited = DeleteSelection();
            break;
        case Input::KI_DELETE:
            if (start == end && caret_ < length_) anchor_ = ctrl ? WordEnd(caret_) : caret_ + 1;
            edited = DeleteSelection();
            break;
        case Input::KI_A:
            if (!ctrl) return;
            Select();
            break;
        case Input::KI_C:
        case Input::KI_X: {
            if (!ctrl) return;
            // A password never leaves the field.
            if (IsPassword() || start == end) break;
            String selected;
            GetSelection(nullptr, nullptr, &selected);
            GetSystemInterface()->SetClipboardText(selected);
            if (key == Input::KI_X) edited = DeleteSelection();
            break;
        }
        case Input::KI_V: {
            if (!ctrl) return;
            String text;
            GetSystemInterface()->GetClipboardText(text);
            edited = InsertText(text);
            break;
        }
        default: return;
        }
        event.StopPropagation();
        if (edited && alive) CommitEdit();
        break;
    }
    default: break;
    }
}

// --- geometry ------------------------------------------------------------------------

float ElementFormControlInput::CaretX(int position) {
    Element* text = text_.get();
    Element* strut = strut_.get();
    if (!text || !strut) return GetAbsoluteOffset(BoxArea::Content).x;
    ElementText* t = text->AsText();
    float origin;
    if (display_.empty() || t->GetLines().empty()) origin = strut->GetAbsoluteOffset(BoxArea::Border).x;
    else origin = text->GetAbsoluteOffset(BoxArea::Border).x + t->GetLines().front().position.x;
    const Style::ComputedValues& v = text->GetComputedValues();
    FontEngineInterface* engine = GetFontEngineInterface();
    FontFaceHandle face = engine->GetFontFaceHandle(v.font_family(), v.font_style(), v.font_weight(), v.font_size());
    std::string_view prefix(display_.data(), ByteOffset(display_, std::clamp(position, 0, length_)));
    return origin + engine->GetStringWidth(face, prefix, v.letter_spacing());
}

int ElementFormControlInput::PositionAt(float x) {
    int best = 0;
    float best_distance = INFINITY;
    for (int i = 0; i <= length_; ++i) {
        float distance = std::fabs(CaretX(i) - x);
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

void ElementFormControlInput::ScrollToCaret() {
    if (!text_field_ || !GetOwnerDocument()) return;
    float x = CaretX(caret_);
    float left = GetAbsoluteOffset(BoxArea::Content).x;
    float right = left + GetBox().GetSize(BoxArea::Content).x;
    float scroll = GetScrollLeft();
    if (x < left) SetScrollLeft(scroll - (left - x));
    else if (x > right) SetScrollLeft(scroll + (x - right));
}

Vector2f ElementFormControlInput::GetCaretPosition() { return {CaretX(caret_), GetAbsoluteOffset(BoxArea::Content).y}; }

float ElementFormControlInput::GetCaretHeight() {
    const Style::ComputedValues& v = GetComputedValues();
    return v.line_height().is_number ? v.line_height().value * v.font_size() : v.line_height().value;
}

bool ElementFormControlInput::IsCaretVisible() {
    Context* context = GetContext();
    if (!context || context->GetFocusElement() != this || !Editable()) return false;
    return std::fmod(std::max(0.0, Now() - last_activity_), 1.0) < 0.5;
}

bool ElementFormControlInput::GetSelectionSpan(float& left, float& right) {
    if (caret_ == anchor_) return false;
    left = CaretX(std::min(caret_, anchor_));
    right = CaretX(std::max(caret_, anchor_));
    return true;
}

// --- form control base -------------------------------------------------------------

void ElementFormControl::SetDisabled(bool disable) {
    if (disable) SetAttribute("disabled", true);
    else RemoveAttribute("disabled");
}

void ElementFormControl::DispatchChange(const String& value) {
    SetAttribute("value", value);
    Dictionary parameters;
    parameters["value"] = Variant(value);
    DispatchEvent(EventId::Change, parameters);
}

}  // namespace Rml
