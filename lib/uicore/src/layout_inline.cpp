// Inline content: text broken into words and lines, inline boxes around it and
// atomic inline boxes (inline blocks, pictures) placed on the lines.
#include <algorithm>
#include <cmath>

#include "layout_engine.h"

namespace Rml {

using namespace layout;

namespace {

float TextWidth(const FontInfo& f, std::string_view s) {
    return GetFontEngineInterface()->GetStringWidth(f.handle, s, f.letter_spacing);
}

String TransformText(const String& text, Style::TextTransform t) {
    if (t == Style::TextTransform::None) return text;
    String out = text;
    bool word_start = true;
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if (t == Style::TextTransform::Uppercase) c = static_cast<char>(std::toupper(u));
        else if (t == Style::TextTransform::Lowercase) c = static_cast<char>(std::tolower(u));
        else if (word_start && std::isalpha(u)) c = static_cast<char>(std::toupper(u));
        word_start = std::isspace(u) != 0;
    }
    return out;
}

bool CollapsesSpaces(Style::WhiteSpace w) {
    return w == Style::WhiteSpace::Normal || w == Style::WhiteSpace::Nowrap || w == Style::WhiteSpace::Preline;
}
bool KeepsNewlines(Style::WhiteSpace w) { return !(w == Style::WhiteSpace::Normal || w == Style::WhiteSpace::Nowrap); }
bool Wraps(Style::WhiteSpace w) {
    return w == Style::WhiteSpace::Normal || w == Style::WhiteSpace::Prewrap || w == Style::WhiteSpace::Preline;
}

}  // namespace

namespace layout {

FontInfo GetFont(Element* e) {
    const ComputedValues& v = e->GetComputedValues();
    FontInfo f;
    FontEngineInterface* engine = GetFontEngineInterface();
    f.handle = engine->GetFontFaceHandle(v.font_family(), v.font_style(), v.font_weight(), v.font_size());
    f.metrics = engine->GetMetrics(f.handle);
    f.letter_spacing = v.letter_spacing();
    f.line_height = v.line_height().is_number ? v.line_height().value * v.font_size() : v.line_height().value;
    return f;
}

}  // namespace layout

void LayoutEngine::CollectInline(Element* e, std::vector<InlineItem>& items, bool& last_space) {
    if (auto* text = AsText(e)) {
        const ComputedValues& v = text->GetComputedValues();
        FontInfo font = GetFont(text);
        float half_leading = (font.line_height - (font.metrics.ascent + font.metrics.descent)) / 2;
        float ascent = font.metrics.ascent + half_leading, descent = font.metrics.descent + half_leading;
        String s = TransformText(text->GetText(), v.text_transform());
        auto ws = v.white_space();
        String word;
        // Each piece is measured after the character before it, so that the pieces of a
        // run add up to the width of the whole run (kerning pairs across a space count).
        String previous;  // the last character measured
        String joined;
        float space_width = -1;
        auto measure = [&](std::string_view piece) {
            if (previous.empty()) return TextWidth(font, piece);
            joined.assign(previous).append(piece);
            float before;
            if (previous == " ") {
                if (space_width < 0) space_width = TextWidth(font, " ");
                before = space_width;
            } else {
                before = TextWidth(font, previous);
            }
            return TextWidth(font, joined) - before;
        };
        auto remember_last = [&](std::string_view piece) {
            size_t start = piece.size() - 1;
            while (start > 0 && (static_cast<unsigned char>(piece[start]) & 0xC0) == 0x80) --start;
            previous.assign(piece.substr(start));
        };
        auto flush_word = [&] {
            if (word.empty()) return;
            items.push_back({InlineItem::Word, text, word, measure(word), ascent, descent, true});
            remember_last(word);
            word.clear();
            last_space = false;
        };
        for (char c : s) {
            bool newline = c == '\n';
            bool space = c == ' ' || c == '\t' || (newline && !KeepsNewlines(ws)) || c == '\r';
            if (newline && KeepsNewlines(ws)) {
                flush_word();
                items.push_back({InlineItem::Break, text, "", 0, ascent, descent, true});
                previous.clear();
                last_space = true;
            } else if (space) {
                flush_word();
                if (CollapsesSpaces(ws)) {
                    if (last_space) continue;
                    items.push_back({InlineItem::Space, text, " ", measure(" "), ascent, descent, Wraps(ws)});
                } else {
                    items.push_back(
                        {InlineItem::Space, text, String(1, c == '\t' ? ' ' : c), measure(" "), ascent, descent, Wraps(ws)});
                }
                previous.assign(" ");
                last_space = true;
            } else {
                word.push_back(c);
            }
        }
        flush_word();
        // Breaking is only allowed where white-space wraps.
        if (!Wraps(ws))
            for (auto& item : items)
                if (item.element == text) item.can_break_before = false;
        return;
    }
    if (e->GetTagName() == "br") {
        FontInfo font = GetFont(e);
        float half_leading = (font.line_height - (font.metrics.ascent + font.metrics.descent)) / 2;
        items.push_back(
            {InlineItem::Break, e, "", 0, font.metrics.ascent + half_leading, font.metrics.descent + half_leading, true});
        last_space = true;
        return;
    }
    const ComputedValues& v = e->GetComputedValues();
    if (v.display() == Style::Display::None || IsOutOfFlow(v)) return;
    if (IsAtomicInline(e) || !IsInlineLevel(e)) {
        items.push_back({InlineItem::Atomic, e, "", 0, 0, 0, true});
        last_space = false;
        return;
    }
    Edges edges = ComputeEdges(v, 0);
    items.push_back({InlineItem::Open, e, "", edges.margin[3] + edges.border[3] + edges.padding[3], 0, 0, false});
    for (int i = 0; i < e->GetNumChildren(true); ++i)
        if (!IsScrollbarChild(e, i, e->GetChild(i))) CollectInline(e->GetChild(i), items, last_space);
    items.push_back({InlineItem::Close, e, "", edges.margin[1] + edges.border[1] + edges.padding[1], 0, 0, false});
}

float LayoutEngine::IntrinsicInlineWidth(const std::vector<Element*>& run, bool max_content) {
    std::vector<InlineItem> items;
    bool last_space = true;
    for (Element* e : run) CollectInline(e, items, last_space);
    float best = 0, line = 0, word = 0;
    for (const InlineItem& item : items) {
        float w = item.type == InlineItem::Atomic ? IntrinsicWidth(item.element, max_content) : item.width;
        if (item.type == InlineItem::Break) {
            best = std::max(best, line);
            line = 0;
            word = 0;
            continue;
        }
        if (max_content) {
            if (item.type == InlineItem::Space && line == 0) continue;
            line += w;
        } else {
            if (item.type == InlineItem::Space && item.can_break_before) {
                best = std::max(best, word);
                word = 0;
                continue;
            }
            if ((item.type == InlineItem::Atomic) && item.can_break_before) {
                best = std::max(best, word);
                word = 0;
            }
            word += w;
        }
    }
    return std::max({best, line, word});
}

float LayoutEngine::LayoutInlineRun(Element* container, const std::vector<Element*>& run, Vector2f origin, float width) {
    std::vector<InlineItem> items;
    items.reserve(32);
    bool last_space = true;
    for (Element* e : run) CollectInline(e, items, last_space);

    const ComputedValues& cv = container->GetComputedValues();
    FontInfo strut_font = GetFont(container);
    float strut_half = (strut_font.line_height - (strut_font.metrics.ascent + strut_font.metrics.descent)) / 2;
    float strut_ascent = strut_font.metrics.ascent + strut_half, strut_descent = strut_font.metrics.descent + strut_half;

    // Atomic inline boxes are laid out first to know their sizes.
    for (InlineItem& item : items) {
        if (item.type != InlineItem::Atomic) continue;
        Constraints c;
        c.cb_width = width;
        c.shrink_to_fit = true;
        c.available_width = width;
        LayoutBox(item.element, c);
        const Box& b = item.element->layout_.box;
        item.width = b.GetSize(BoxArea::Margin).x;
        // An inline block sits on its last line box; one that clips its content, or has
        // no line boxes, on its bottom margin edge. An inline flex box takes its first
        // baseline.
        const ComputedValues& iv = item.element->GetComputedValues();
        float bl = -1;
        if (IsFlex(iv)) bl = item.element->layout_.baseline;
        else if (!ClipsContent(iv)) bl = item.element->layout_.last_baseline;
        float top_margin = b.GetEdge(BoxArea::Margin, BoxEdge::Top);
        item.ascent = bl >= 0 ? top_margin + bl : b.GetSize(BoxArea::Margin).y;
        item.descent = b.GetSize(BoxArea::Margin).y - item.ascent;
    }

    // Clear earlier results of the text elements in this run.
    for (InlineItem& item : items)
        if (auto* t = AsText(item.element)) t->lines_.clear();

    struct Placed {
        size_t item;
        float x;
    };
    std::vector<std::vector<Placed>> lines(1);
    std::vector<float> line_widths(1, 0);
    float x = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        InlineItem& item = items[i];
        if (item.type == InlineItem::Break) {
            lines.back().push_back({i, x});
            lines.emplace_back();
            line_widths.push_back(0);
            x = 0;
            continue;
        }
        // Leading spaces of a line go, unless white-space keeps them.
        if (item.type == InlineItem::Space && x == 0 && lines.back().empty() &&
            CollapsesSpaces(item.element->GetComputedValues().white_space()))
            continue;
        if ((item.type == InlineItem::Word || item.type == InlineItem::Atomic) && item.can_break_before && x > 0 &&
            x + item.width > width + 0.01f) {
            // Break before this item; trailing spaces of the line do not count.
            while (!lines.back().empty() && items[lines.back().back().item].type == InlineItem::Space)
                lines.back().pop_back();
            lines.emplace_back();
            line_widths.push_back(0);
            x = 0;
        }
        lines.back().push_back({i, x});
        x += item.width;
        line_widths.back() = x;
    }
    for (size_t l = 0; l < lines.size(); ++l) {
        float w = 0;
        auto& line = lines[l];
        while (!line.empty() && items[line.back().item].type == InlineItem::Space) line.pop_back();
        for (const Placed& p : line) w = std::max(w, p.x + items[p.item].width);
        line_widths[l] = w;
    }

    // Vertical metrics and placement, line by line.
    float y = 0;
    struct Rect {
        float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
        void Add(float l, float t, float r, float b) {
            left = std::min(left, l);
            top = std::min(top, t);
            right = std::max(right, r);
            bottom = std::max(bottom, b);
        }
    };
    // Few elements per run: a flat list beats a hash map here.
    struct RectList {
        std::vector<std::pair<Element*, Rect>> entries;
        Rect& operator[](Element* e) {
            for (auto& entry : entries)
                if (entry.first == e) return entry.second;
            entries.push_back({e, Rect()});
            return entries.back().second;
        }
        auto begin() { return entries.begin(); }
        auto end() { return entries.end(); }
    } rects;
    // Inline elements' edges and their extent around the baseline.
    struct InlineBox {
        Element* element;
        Edges edges;
        float above = 0, below = 0;  // border box above and below the baseline
    };
    struct InlineBoxList {
        std::vector<InlineBox> entries;
        const InlineBox* Find(Element* e) const {
            for (const InlineBox& b : entries)
                if (b.element == e) return &b;
            return nullptr;
        }
        const InlineBox& Get(Element* e) {
            if (const InlineBox* b = Find(e)) return *b;
            InlineBox b{e, ComputeEdges(e->GetComputedValues(), 0)};
            FontInfo font = GetFont(e);
            b.above = font.metrics.ascent + b.edges.padding[0] + b.edges.border[0];
            b.below = font.metrics.descent + b.edges.padding[2] + b.edges.border[2];
            entries.push_back(b);
            return entries.back();
        }
    } inline_boxes;
    for (size_t l = 0; l < lines.size(); ++l) {
        auto& line = lines[l];
        bool empty_line =
            line.empty() || (line.size() == 1 && items[line[0].item].type == InlineItem::Break && l + 1 == lines.size());
        if (line.empty() && l + 1 == lines.size() && l > 0) break;
        float ascent = strut_ascent, descent = strut_descent;
        for (const Placed& p : line) {
            ascent = std::max(ascent, items[p.item].ascent);
            descent = std::max(descent, items[p.item].descent);
        }
        (void)empty_line;
        float align = 0, free = width - line_widths[l];
        if (cv.text_align() == Style::TextAlign::Right) align = free;
        else if (cv.text_align() == Style::TextAlign::Center) align = free / 2;
        float baseline = y + ascent;
        if (l == 0 && container->layout_.baseline < 0) container->layout_.baseline = origin.y + baseline;
        container->layout_.last_baseline = origin.y + baseline;
        std::vector<Element*> open;
        for (const Placed& p : line) {
            InlineItem& item = items[p.item];
            float ix = origin.x + align + p.x;
            float top = origin.y + baseline - item.ascent, bottom = origin.y + baseline + item.descent;
            if (item.type == InlineItem::Atomic) {
                Element* a = item.element;
                a->layout_.offset_parent = container;
                a->layout_.relative_offset = Vector2f(ix + a->layout_.box.GetEdge(BoxArea::Margin, BoxEdge::Left),
                                                      top + a->layout_.box.GetEdge(BoxArea::Margin, BoxEdge::Top));
                PlaceRelative(a, width, -1);
            } else if (auto* t = AsText(item.element); t && item.type != InlineItem::Break) {
                if (t->lines_.empty() || t->lines_.back().baseline != baseline + origin.y) {
                    t->lines_.push_back({"", {ix, top}, 0, baseline + origin.y});
                }
                ElementText::Line& tl = t->lines_.back();
                tl.text += item.text;
                tl.width = ix + item.width - tl.position.x;
                rects[t].Add(ix, top, ix + item.width, bottom);
            } else if (item.type == InlineItem::Break && item.element->GetTagName() == "br") {
                rects[item.element].Add(ix, top, ix, bottom);
            }
            // Inline ancestors of this item span it: from their own font's ascent to its
            // descent, with their vertical padding and borders; their own horizontal
            // margins lie outside them.
            if (item.type == InlineItem::Open) open.push_back(item.element);
            for (Element* anc = item.element; anc && anc != container; anc = anc->GetParentNode()) {
                bool own = anc == item.element;
                if (own && item.type != InlineItem::Open && item.type != InlineItem::Close) continue;
                if (IsText(anc) || IsAtomicInline(anc) || anc->GetTagName() == "br") continue;
                const InlineBox& ib = inline_boxes.Get(anc);
                float left = ix + (own && item.type == InlineItem::Open ? ib.edges.margin[3] : 0);
                float right = ix + item.width - (own && item.type == InlineItem::Close ? ib.edges.margin[1] : 0);
                rects[anc].Add(left, origin.y + baseline - ib.above, right, origin.y + baseline + ib.below);
            }
        }
        y += ascent + descent;
    }
    // Boxes of text and inline elements: the union of their pieces.
    for (auto& [el, r] : rects) {
        if (!std::isfinite(r.left)) continue;
        ElementLayout& L = el->layout_;
        L.offset_parent = container;
        L.relative_offset = {r.left, r.top};
        Vector2f content{r.right - r.left, r.bottom - r.top};
        if (const InlineBox* ib = inline_boxes.Find(el)) {
            StoreEdges(L.box, ib->edges);
            content -= Vector2f(ib->edges.Horizontal(), ib->edges.Vertical());
            content = {std::max(0.0f, content.x), std::max(0.0f, content.y)};
        }
        L.box.SetContent(content);
        L.laid_out = true;
        if (auto* t = AsText(el))
            for (auto& line : t->lines_) {
                line.position -= Vector2f(r.left, r.top);
                line.baseline -= line.position.y + r.top;
            }
    }
    for (Element* e : run)
        if (!e->layout_.laid_out) {
            e->layout_.offset_parent = container;
            e->layout_.relative_offset = origin;
            e->layout_.laid_out = true;
        }
    return y;
}

}  // namespace Rml
