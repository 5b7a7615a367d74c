// The layout engine: block flow with inline text, flexbox, absolute and relative
// positioning, overflow and scrolling, transforms; and hit-testing on the result.
//
// Each element's border box is placed relative to its containing element (the DOM
// parent for elements in flow, the nearest positioned ancestor for absolutely
// positioned ones, the block container for inline content); a final pass turns
// those offsets into context coordinates, applying scroll offsets and transforms.
#include <algorithm>
#include <cmath>
#include <functional>

#include "internal.h"

namespace Rml {

namespace {

using LPA = Style::LengthPercentageAuto;
using Style::ComputedValues;

float Resolve(const LPA& v, float base, float auto_value) {
  switch (v.type) {
    case LPA::Length: return v.value;
    case LPA::Percentage: return base < 0 ? auto_value : v.value * base / 100.0f;
    default: return auto_value;
  }
}

ElementText* AsText(Element* e) { return e->AsText(); }
bool IsText(Element* e) { return e->AsText() != nullptr; }

bool IsOutOfFlow(const ComputedValues& v) {
  return v.position() == Style::Position::Absolute || v.position() == Style::Position::Fixed;
}

bool IsPositioned(const ComputedValues& v) { return v.position() != Style::Position::Static; }

bool IsFlex(const ComputedValues& v) {
  return v.display() == Style::Display::Flex || v.display() == Style::Display::InlineFlex;
}

bool IsInlineLevel(Element* e) {
  if (IsText(e) || e->GetTagName() == "br") return true;
  auto d = e->GetComputedValues().display();
  return d == Style::Display::Inline || d == Style::Display::InlineBlock || d == Style::Display::InlineFlex ||
         d == Style::Display::InlineTable;
}

// Pictures (img, svg) have a size of their own.
bool IsReplaced(Element* e) {
  Vector2f dimensions;
  float ratio = 0;
  return e->GetIntrinsicDimensions(dimensions, ratio);
}

bool IsAtomicInline(Element* e) {
  if (IsText(e)) return false;
  auto d = e->GetComputedValues().display();
  return d == Style::Display::InlineBlock || d == Style::Display::InlineFlex || d == Style::Display::InlineTable ||
         (d == Style::Display::Inline && IsReplaced(e));
}

bool ClipsContent(const ComputedValues& v) {
  return v.overflow_x() != Style::Overflow::Visible || v.overflow_y() != Style::Overflow::Visible;
}

bool Scrolls(Style::Overflow o) { return o == Style::Overflow::Auto || o == Style::Overflow::Scroll; }

// The scroll bars among a box's internal children are placed by LayoutScrollbars,
// not by the flow.
bool IsScrollbarChild(Element* parent, int index, Element* child) {
  return index >= parent->GetNumChildren() && detail::IsScrollbar(child);
}

struct Edges {
  float margin[4] = {};  // top right bottom left
  bool margin_auto[4] = {};
  float border[4] = {};
  float padding[4] = {};
  float Horizontal() const { return border[1] + border[3] + padding[1] + padding[3]; }
  float Vertical() const { return border[0] + border[2] + padding[0] + padding[2]; }
};

Edges ComputeEdges(const ComputedValues& v, float cb_width) {
  Edges e;
  const LPA margins[4] = {v.margin_top(), v.margin_right(), v.margin_bottom(), v.margin_left()};
  const LPA paddings[4] = {v.padding_top(), v.padding_right(), v.padding_bottom(), v.padding_left()};
  const float borders[4] = {v.border_top_width(), v.border_right_width(), v.border_bottom_width(), v.border_left_width()};
  for (int i = 0; i < 4; ++i) {
    e.margin_auto[i] = margins[i].type == LPA::Auto;
    e.margin[i] = Resolve(margins[i], std::max(cb_width, 0.0f), 0);
    e.padding[i] = std::max(0.0f, Resolve(paddings[i], std::max(cb_width, 0.0f), 0));
    e.border[i] = std::max(0.0f, borders[i]);
  }
  return e;
}

void StoreEdges(Box& box, const Edges& e) {
  const BoxEdge sides[4] = {BoxEdge::Top, BoxEdge::Right, BoxEdge::Bottom, BoxEdge::Left};
  for (int i = 0; i < 4; ++i) {
    box.SetEdge(BoxArea::Margin, sides[i], e.margin[i]);
    box.SetEdge(BoxArea::Border, sides[i], e.border[i]);
    box.SetEdge(BoxArea::Padding, sides[i], e.padding[i]);
  }
}

// A size property (width, height, min, max) as a content-box length; < 0 for auto/none.
float ContentSize(const ComputedValues& v, const LPA& size, float base, float edges) {
  float s = Resolve(size, base, -1);
  if (s < 0) return -1;
  if (v.box_sizing() == Style::BoxSizing::BorderBox) s -= edges;
  return std::max(0.0f, s);
}

float Clamp(float size, float min, float max) {
  if (max >= 0) size = std::min(size, max);
  return std::max(size, min);
}

// Scrollable overflow of a box, relative to its padding box: the margin boxes of its
// children in flow (followed by the box's end padding), and the border boxes of the
// boxes it places with everything they do not clip.
struct Overflow {
  Vector2f in_flow, boxes;  // far corners

  static void Extend(Vector2f& far, Vector2f corner) {
    far.x = std::max(far.x, corner.x);
    far.y = std::max(far.y, corner.y);
  }
  // Adds `e` when `container` placed it, `origin` being the container's border box
  // relative to its padding box. Inline boxes are looked through: their content is
  // placed by the container.
  void Add(Element* container, Element* e, Vector2f origin, bool child) {
    const ElementLayout& L = e->GetLayoutState();
    if (!L.laid_out || L.offset_parent != container) return;
    Vector2f pos = origin + L.relative_offset;
    Vector2f size = L.box.GetSize(BoxArea::Border);
    Extend(boxes, pos + size);
    if (IsText(e)) {
      if (child) Extend(in_flow, pos + size);
      return;
    }
    const ComputedValues& v = e->GetComputedValues();
    if (child && !IsOutOfFlow(v))
      Extend(in_flow, pos + size + Vector2f(L.box.GetEdge(BoxArea::Margin, BoxEdge::Right), L.box.GetEdge(BoxArea::Margin, BoxEdge::Bottom)));
    if (ClipsContent(v)) return;
    if (!L.memo.box_valid) {  // an inline box
      for (int i = 0; i < e->GetNumChildren(true); ++i) Add(container, e->GetChild(i), origin, false);
      return;
    }
    Extend(boxes, pos + L.overflow_far);
  }
};

// Text handling ------------------------------------------------------------------

struct FontInfo {
  FontFaceHandle handle = 0;
  FontMetrics metrics;
  float letter_spacing = 0;
  float line_height = 0;
};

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
bool Wraps(Style::WhiteSpace w) { return w == Style::WhiteSpace::Normal || w == Style::WhiteSpace::Prewrap || w == Style::WhiteSpace::Preline; }

// One piece of inline content.
struct InlineItem {
  enum Type { Word, Space, Atomic, Break, Open, Close } type;
  Element* element;  // the text element, atomic box or inline element
  String text;
  float width = 0;
  float ascent = 0, descent = 0;  // half-leading applied for text
  bool can_break_before = true;
};

}  // namespace

class LayoutEngine {
 public:
  explicit LayoutEngine(Context* context) : context_(context) {}

  void LayoutDocument(ElementDocument* document);
  static void ResetLayout(Element* e);
  static void Finalise(Element* e, Vector2f parent_absolute, const Matrix4f& parent_transform, bool parent_has_transform);
  static Element* HitTest(Element* e, Vector2f point);

 private:
  struct Constraints {
    float cb_width = 0;   // containing block width (definite)
    float cb_height = -1;  // containing block height, < 0 when indefinite
    float forced_width = -1;   // border-box width chosen by the parent (flex), or < 0
    float forced_height = -1;  // border-box height chosen by the parent, or < 0
    bool shrink_to_fit = false;  // width auto shrinks to its content
    float available_width = -1;  // for shrink-to-fit: the space to fill at most
    bool operator==(const Constraints&) const = default;
  };

  struct PendingAbsolute {
    Element* element;
    Element* static_parent;  // static position is relative to this element's border box
    Vector2f static_position;
    // The static parent is a flex container: the box is placed as if it were its
    // only item, from the content box's corner in `static_position`.
    bool flex_static = false;
  };

  // Lays out `e`: sets its box and lays out its children.
  void LayoutBox(Element* e, const Constraints& c);
  void LayoutBlockChildren(Element* e, float content_width, float content_height, float& used_height);
  void LayoutFlexChildren(Element* e, float content_width, float content_height, float min_h, float max_h,
                          float& used_width, float& used_height, bool width_auto);
  void LayoutAbsolute(Element* container, const PendingAbsolute& p);
  // Where the flex container `flex` places an absolutely positioned child with the
  // margin-box size `outer` and no insets, from its content box's corner.
  static Vector2f FlexStaticOffset(Element* flex, Element* e, Vector2f outer);
  float LayoutInlineRun(Element* container, const std::vector<Element*>& run, Vector2f origin, float width);
  void CollectInline(Element* e, std::vector<InlineItem>& items, bool& last_space);

  // Intrinsic margin-box widths.
  float IntrinsicWidth(Element* e, bool max_content);
  float ComputeIntrinsicWidth(Element* e, bool max_content);
  float IntrinsicInlineWidth(const std::vector<Element*>& run, bool max_content);

  void PlaceRelative(Element* e, float cb_width, float cb_height);
  // Scroll bars: the room they take from the content box (making the bars that
  // are asked for), and their placement along the padding box's far edges.
  Vector2f ScrollbarRoom(Element* e, bool horizontal, bool vertical);
  void LayoutScrollbars(Element* e, bool horizontal, bool vertical);
  void PlacePart(Element* parent, Element* part, Vector2f position, Vector2f size);
  Element* ContainingBlockFor(Element* e) const;

  Context* context_;
  std::vector<std::vector<PendingAbsolute>*> absolute_stack_;
};

// --- intrinsic sizes -----------------------------------------------------------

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
          items.push_back({InlineItem::Space, text, String(1, c == '\t' ? ' ' : c), measure(" "), ascent, descent, Wraps(ws)});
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
    items.push_back({InlineItem::Break, e, "", 0, font.metrics.ascent + half_leading, font.metrics.descent + half_leading, true});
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

float LayoutEngine::IntrinsicWidth(Element* e, bool max_content) {
  auto& memo = e->layout_.memo;
  if (!memo.intrinsic_valid[max_content]) {
    memo.intrinsic[max_content] = ComputeIntrinsicWidth(e, max_content);
    memo.intrinsic_valid[max_content] = true;
  }
  return memo.intrinsic[max_content];
}

float LayoutEngine::ComputeIntrinsicWidth(Element* e, bool max_content) {
  const ComputedValues& v = e->GetComputedValues();
  if (v.display() == Style::Display::None) return 0;
  Edges edges = ComputeEdges(v, 0);
  float outer = edges.Horizontal() + edges.margin[1] + edges.margin[3];
  float specified = ContentSize(v, v.width(), -1, edges.Horizontal());
  float content = 0;
  Vector2f intrinsic;
  float ratio = 0;
  if (specified >= 0) {
    content = specified;
  } else if (e->GetIntrinsicDimensions(intrinsic, ratio)) {
    float height = ContentSize(v, v.height(), -1, edges.Vertical());
    content = height >= 0 && ratio > 0 ? height * ratio : intrinsic.x;
  } else {
    std::vector<Element*> children;
    for (int i = 0; i < e->GetNumChildren(true); ++i) {
      Element* c = e->GetChild(i);
      if (IsScrollbarChild(e, i, c)) continue;
      if (IsText(c) || !IsOutOfFlow(c->GetComputedValues())) children.push_back(c);
    }
    if (IsFlex(v)) {
      bool row = v.flex_direction() == Style::FlexDirection::Row || v.flex_direction() == Style::FlexDirection::RowReverse;
      float gap = Resolve(v.column_gap(), -1, 0);
      int n = 0;
      for (Element* c : children) {
        if (!IsText(c) && c->GetComputedValues().display() == Style::Display::None) continue;
        float w = IsText(c) ? IntrinsicInlineWidth({c}, max_content) : IntrinsicWidth(c, max_content);
        if (row && (max_content || v.flex_wrap() == Style::FlexWrap::Nowrap)) content += w + (n ? gap : 0);
        else content = std::max(content, w);
        ++n;
      }
    } else {
      std::vector<Element*> run;
      auto flush = [&] {
        if (!run.empty()) content = std::max(content, IntrinsicInlineWidth(run, max_content));
        run.clear();
      };
      for (Element* c : children) {
        if (IsInlineLevel(c)) {
          run.push_back(c);
        } else {
          flush();
          content = std::max(content, IntrinsicWidth(c, max_content));
        }
      }
      flush();
    }
  }
  float min = ContentSize(v, v.min_width(), -1, edges.Horizontal());
  float max = ContentSize(v, v.max_width(), -1, edges.Horizontal());
  return Clamp(content, std::max(min, 0.0f), max) + outer;
}

// --- boxes -----------------------------------------------------------------------

Element* LayoutEngine::ContainingBlockFor(Element* e) const {
  for (Element* p = e->GetParentNode(); p; p = p->GetParentNode()) {
    if (!p->GetParentNode()) return p;  // the document
    const ComputedValues& v = p->GetComputedValues();
    if (IsPositioned(v) || v.transform()) return p;
  }
  return nullptr;
}

void LayoutEngine::LayoutBox(Element* e, const Constraints& c) {
  const ComputedValues& v = e->GetComputedValues();
  ElementLayout& L = e->layout_;
  // The same box under the same constraints in this pass: the result stands.
  const float key[5] = {c.cb_width, c.cb_height, c.forced_width, c.forced_height, c.available_width};
  const void* absolute_list = absolute_stack_.empty() ? nullptr : absolute_stack_.back();
  if (L.memo.box_valid && std::equal(key, key + 5, L.memo.constraints) && L.memo.shrink_to_fit == c.shrink_to_fit &&
      L.memo.absolute_list == absolute_list)
    return;
  Edges edges = ComputeEdges(v, c.cb_width);
  float h_edges = edges.Horizontal(), v_edges = edges.Vertical();

  float min_w = std::max(0.0f, ContentSize(v, v.min_width(), c.cb_width, h_edges));
  float max_w = ContentSize(v, v.max_width(), c.cb_width, h_edges);
  float min_h = std::max(0.0f, ContentSize(v, v.min_height(), c.cb_height, v_edges));
  float max_h = ContentSize(v, v.max_height(), c.cb_height, v_edges);

  // Width. Pictures take their own size, or keep their aspect ratio to a given height.
  Vector2f intrinsic;
  float ratio = 0;
  bool replaced = e->GetIntrinsicDimensions(intrinsic, ratio);
  float width = ContentSize(v, v.width(), c.cb_width, h_edges);
  bool width_auto = width < 0;
  if (c.forced_width >= 0) {
    width = std::max(0.0f, c.forced_width - h_edges);
    width_auto = false;
  } else if (width_auto && replaced) {
    float h = c.forced_height >= 0 ? std::max(0.0f, c.forced_height - v_edges) : ContentSize(v, v.height(), c.cb_height, v_edges);
    width = h >= 0 && ratio > 0 ? h * ratio : intrinsic.x;
  } else if (width_auto) {
    float margins = edges.margin[1] + edges.margin[3];
    if (c.shrink_to_fit) {
      float avail = (c.available_width >= 0 ? c.available_width : c.cb_width) - margins - h_edges;
      float min_content = IntrinsicWidth(e, false) - margins - h_edges;
      float max_content = IntrinsicWidth(e, true) - margins - h_edges;
      width = std::min(std::max(min_content, avail), max_content);
    } else {
      width = c.cb_width - margins - h_edges;
    }
  }
  if (c.forced_width < 0) width = Clamp(width, min_w, max_w);
  width = std::max(0.0f, width);

  // Block-level boxes with auto horizontal margins are centred in their containing
  // block, once the width is resolved (an auto width may still be held back by
  // max-width). Auto margins never go below zero when the box is too wide.
  if (!c.shrink_to_fit && c.forced_width < 0) {
    float free = std::max(0.0f, c.cb_width - width - h_edges - edges.margin[1] - edges.margin[3]);
    if (edges.margin_auto[1] && edges.margin_auto[3]) {
      edges.margin[1] += free / 2;
      edges.margin[3] += free / 2;
    } else if (edges.margin_auto[3]) {
      edges.margin[3] += free;
    } else if (edges.margin_auto[1]) {
      edges.margin[1] += free;
    }
  }

  // Height (definite when specified against a definite containing block, or forced).
  float height = ContentSize(v, v.height(), c.cb_height, v_edges);
  if (c.forced_height >= 0) height = std::max(0.0f, c.forced_height - v_edges);
  else if (height >= 0) height = Clamp(height, min_h, max_h);
  else if (replaced) height = Clamp(ratio > 0 ? width / ratio : intrinsic.y, min_h, max_h);

  StoreEdges(L.box, edges);

  // Children (positioned containers collect their absolute descendants).
  std::vector<PendingAbsolute> pending;
  bool positioned = IsPositioned(v) || v.transform() || !e->GetParentNode();
  if (positioned) absolute_stack_.push_back(&pending);

  // Scroll bars take their room from the content box. With overflow "auto" a bar
  // shows only while the content overflows: the first pass assumes the bars of the
  // last layout, and when the content proves them wrong the children are laid out
  // again with or without them. Each bar changes at most once, so this ends.
  const bool may_scroll = Scrolls(v.overflow_x()) || Scrolls(v.overflow_y());
  bool bar_x = v.overflow_x() == Style::Overflow::Scroll || (v.overflow_x() == Style::Overflow::Auto && L.scrollbar_size.y > 0);
  bool bar_y = v.overflow_y() == Style::Overflow::Scroll || (v.overflow_y() == Style::Overflow::Auto && L.scrollbar_size.x > 0);
  bool added_x = false, added_y = false, dropped_x = false, dropped_y = false;
  std::vector<size_t> pending_sizes;
  if (may_scroll)
    for (auto* list : absolute_stack_) pending_sizes.push_back(list->size());
  Vector2f padding_origin{edges.border[3], edges.border[0]};
  Vector2f room;
  float used_height = 0, used_width = width;
  float box_height = height;
  for (int pass = 0;; ++pass) {
    room = may_scroll ? ScrollbarRoom(e, bar_x, bar_y) : Vector2f();
    float child_width = std::max(0.0f, width - room.x);
    float child_height = height < 0 ? -1.0f : std::max(0.0f, height - room.y);
    used_height = 0;
    used_width = child_width;
    L.baseline = -1;
    L.last_baseline = -1;
    if (IsFlex(v)) {
      LayoutFlexChildren(e, child_width, child_height, std::max(0.0f, min_h - room.y),
                         max_h < 0 ? max_h : std::max(0.0f, max_h - room.y), used_width, used_height, false);
    } else {
      LayoutBlockChildren(e, child_width, child_height, used_height);
    }
    box_height = height < 0 ? Clamp(used_height + room.y, min_h, max_h) : height;
    L.box.SetContent({width, box_height});

    // Scrollable overflow, relative to the padding box: the margin boxes of the
    // children placed here and the border boxes of their descendants.
    Overflow overflow;
    for (int i = 0; i < e->GetNumChildren(true); ++i)
      if (!IsScrollbarChild(e, i, e->GetChild(i))) overflow.Add(e, e->GetChild(i), Vector2f() - padding_origin, true);
    Vector2f client{width - room.x + edges.padding[1] + edges.padding[3],
                    box_height - room.y + edges.padding[0] + edges.padding[2]};
    L.scrollable_size = {std::max({overflow.in_flow.x + edges.padding[1], overflow.boxes.x, client.x}),
                         std::max({overflow.in_flow.y + edges.padding[2], overflow.boxes.y, client.y})};
    L.overflow_far = overflow.boxes + padding_origin;
    Overflow::Extend(L.overflow_far, L.box.GetSize(BoxArea::Border));
    if (!may_scroll || pass == 2) break;
    bool need_x = Scrolls(v.overflow_x()) &&
                  (v.overflow_x() == Style::Overflow::Scroll || L.scrollable_size.x > client.x + 0.5f);
    bool need_y = Scrolls(v.overflow_y()) &&
                  (v.overflow_y() == Style::Overflow::Scroll || L.scrollable_size.y > client.y + 0.5f);
    need_x = (need_x || added_x) && !dropped_x;
    need_y = (need_y || added_y) && !dropped_y;
    if (need_x == bar_x && need_y == bar_y) break;
    added_x = added_x || (need_x && !bar_x);
    added_y = added_y || (need_y && !bar_y);
    dropped_x = dropped_x || (bar_x && !need_x);
    dropped_y = dropped_y || (bar_y && !need_y);
    bar_x = need_x;
    bar_y = need_y;
    // The next pass queues the absolutely positioned descendants again.
    for (size_t i = 0; i < pending_sizes.size(); ++i) absolute_stack_[i]->resize(pending_sizes[i]);
  }
  L.scrollbar_size = room;

  if (positioned) {
    absolute_stack_.pop_back();
    for (const PendingAbsolute& p : pending) LayoutAbsolute(e, p);
    // Absolutely positioned descendants also extend the scrollable area.
    Overflow overflow{{}, L.scrollable_size};
    for (const PendingAbsolute& p : pending) overflow.Add(e, p.element, Vector2f() - padding_origin, false);
    L.scrollable_size = overflow.boxes;
    Overflow::Extend(L.overflow_far, overflow.boxes + padding_origin);
  }
  if (may_scroll) LayoutScrollbars(e, bar_x, bar_y);
  L.laid_out = true;
  L.memo.box_valid = true;
  std::copy(key, key + 5, L.memo.constraints);
  L.memo.shrink_to_fit = c.shrink_to_fit;
  L.memo.absolute_list = absolute_list;
}

// --- scroll bars ---------------------------------------------------------------------

namespace {
// A part's border-box size along one axis from its width or height; `fallback`
// when that is auto.
float PartSize(Element* part, bool along_width, float fallback) {
  const ComputedValues& v = part->GetComputedValues();
  Edges edges = ComputeEdges(v, 0);
  float e = along_width ? edges.Horizontal() : edges.Vertical();
  float size = ContentSize(v, along_width ? v.width() : v.height(), -1, e);
  if (size < 0) return fallback;
  return size + e;
}
}  // namespace

Vector2f LayoutEngine::ScrollbarRoom(Element* e, bool horizontal, bool vertical) {
  Vector2f room;
  if (vertical)
    if (Element* bar = detail::GetScrollbar(e, true, true)) room.x = PartSize(bar, true, 0);
  if (horizontal)
    if (Element* bar = detail::GetScrollbar(e, false, true)) room.y = PartSize(bar, false, 0);
  return room;
}

void LayoutEngine::PlacePart(Element* parent, Element* part, Vector2f position, Vector2f size) {
  Constraints c;
  c.cb_width = size.x;
  c.cb_height = size.y;
  c.forced_width = std::max(0.0f, size.x);
  c.forced_height = std::max(0.0f, size.y);
  LayoutBox(part, c);
  part->layout_.offset_parent = parent;
  part->layout_.relative_offset = position;
}

void LayoutEngine::LayoutScrollbars(Element* e, bool horizontal, bool vertical) {
  ElementLayout& L = e->layout_;
  Vector2f padding_pos = L.box.GetPosition(BoxArea::Padding);
  Vector2f client = L.box.GetSize(BoxArea::Padding) - L.scrollbar_size;
  Vector2f max_scroll{std::max(0.0f, L.scrollable_size.x - client.x), std::max(0.0f, L.scrollable_size.y - client.y)};
  for (bool along_y : {true, false}) {
    Element* bar = detail::GetScrollbar(e, along_y, false);
    if (!bar) continue;
    auto hide = [](Element* x, auto&& self) -> void {
      x->layout_.laid_out = false;
      for (int i = 0; i < x->GetNumChildren(true); ++i) self(x->GetChild(i), self);
    };
    if (!(along_y ? vertical : horizontal)) {
      hide(bar, hide);
      continue;
    }
    // Work in (main, cross) coordinates: main runs along the bar.
    auto vec = [&](float main, float cross) { return along_y ? Vector2f(cross, main) : Vector2f(main, cross); };
    float thickness = along_y ? L.scrollbar_size.x : L.scrollbar_size.y;
    float length = along_y ? client.y : client.x;
    PlacePart(e, bar, padding_pos + (along_y ? Vector2f(client.x, 0) : Vector2f(0, client.y)), vec(length, thickness));
    bar->layout_.fixed_in_scroll = true;

    Vector2f inner_pos = bar->layout_.box.GetPosition(BoxArea::Content);
    Vector2f inner = bar->layout_.box.GetSize(BoxArea::Content);
    float inner_len = along_y ? inner.y : inner.x, inner_thick = along_y ? inner.x : inner.y;
    Element* track = detail::GetScrollbarPart(bar, detail::ScrollbarPart::Track);
    Element* knob = detail::GetScrollbarPart(bar, detail::ScrollbarPart::Bar);
    Element* dec = detail::GetScrollbarPart(bar, detail::ScrollbarPart::ArrowDec);
    Element* inc = detail::GetScrollbarPart(bar, detail::ScrollbarPart::ArrowInc);
    auto cross_size = [&](Element* part) { return std::min(inner_thick, PartSize(part, along_y, inner_thick)); };
    float dec_len = dec ? std::min(inner_len, PartSize(dec, !along_y, 0)) : 0;
    float inc_len = inc ? std::min(inner_len - dec_len, PartSize(inc, !along_y, 0)) : 0;
    float track_len = std::max(0.0f, inner_len - dec_len - inc_len);
    if (dec) PlacePart(bar, dec, inner_pos, vec(dec_len, cross_size(dec)));
    if (inc) PlacePart(bar, inc, inner_pos + vec(inner_len - inc_len, 0), vec(inc_len, cross_size(inc)));
    if (track) PlacePart(bar, track, inner_pos + vec(dec_len, 0), vec(track_len, cross_size(track)));
    if (knob) {
      // The bar shows the visible share of the content, at least its minimum length.
      float scrollable = along_y ? L.scrollable_size.y : L.scrollable_size.x;
      float visible = along_y ? client.y : client.x;
      float range = along_y ? max_scroll.y : max_scroll.x;
      float scroll = std::clamp(along_y ? L.scroll_offset.y : L.scroll_offset.x, 0.0f, range);
      const ComputedValues& kv = knob->GetComputedValues();
      Edges ke = ComputeEdges(kv, 0);
      float main_edges = along_y ? ke.Vertical() : ke.Horizontal();
      float min_len = std::max(0.0f, ContentSize(kv, along_y ? kv.min_height() : kv.min_width(), track_len, main_edges)) + main_edges;
      float knob_len = PartSize(knob, !along_y, scrollable > 0 ? track_len * visible / scrollable : track_len);
      knob_len = std::min(track_len, std::max(knob_len, min_len));
      float offset = range > 0 ? (track_len - knob_len) * scroll / range : 0;
      PlacePart(bar, knob, inner_pos + vec(dec_len + offset, 0), vec(knob_len, cross_size(knob)));
    }
  }
}

void LayoutEngine::PlaceRelative(Element* e, float cb_width, float cb_height) {
  const ComputedValues& v = e->GetComputedValues();
  if (v.position() != Style::Position::Relative) return;
  float dx = Resolve(v.left(), cb_width, NAN), dy = Resolve(v.top(), cb_height, NAN);
  if (std::isnan(dx)) dx = -Resolve(v.right(), cb_width, 0);
  if (std::isnan(dy)) dy = -Resolve(v.bottom(), cb_height, 0);
  e->layout_.relative_offset += Vector2f(dx, dy);
}

void LayoutEngine::LayoutBlockChildren(Element* e, float content_width, float content_height, float& used_height) {
  const Box& box = e->layout_.box;
  Vector2f origin{box.GetEdge(BoxArea::Border, BoxEdge::Left) + box.GetEdge(BoxArea::Padding, BoxEdge::Left),
                  box.GetEdge(BoxArea::Border, BoxEdge::Top) + box.GetEdge(BoxArea::Padding, BoxEdge::Top)};
  float y = 0;
  float previous_margin = 0;  // bottom margin of the previous block, for collapsing
  bool have_previous = false;
  std::vector<Element*> run;

  auto flush_run = [&] {
    if (run.empty()) return;
    bool blank = true;
    for (Element* r : run)
      if (auto* t = AsText(r)) {
        for (char ch : t->GetText()) blank = blank && std::isspace(static_cast<unsigned char>(ch));
      } else {
        blank = false;
      }
    if (blank) {
      for (Element* r : run) {
        r->layout_ = ElementLayout{r->layout_.box, {}, e, {}, r->layout_.scroll_offset, {}, {}, true};
        AsText(r)->lines_.clear();
        r->layout_.box.SetContent({0, 0});
        r->layout_.relative_offset = origin + Vector2f(0, y);
      }
      run.clear();
      return;
    }
    if (have_previous) y += previous_margin;
    have_previous = false;
    previous_margin = 0;
    float h = LayoutInlineRun(e, run, origin + Vector2f(0, y), content_width);
    y += h;
    run.clear();
  };

  for (int i = 0; i < e->GetNumChildren(true); ++i) {
    Element* child = e->GetChild(i);
    if (IsScrollbarChild(e, i, child)) continue;
    if (IsText(child)) {
      run.push_back(child);
      continue;
    }
    const ComputedValues& cv = child->GetComputedValues();
    if (cv.display() == Style::Display::None) {
      continue;
    }
    if (IsOutOfFlow(cv)) {
      if (!absolute_stack_.empty())
        absolute_stack_.back()->push_back({child, e, origin + Vector2f(0, y + (have_previous ? previous_margin : 0))});
      continue;
    }
    if (IsInlineLevel(child)) {
      run.push_back(child);
      continue;
    }
    flush_run();
    Constraints c;
    c.cb_width = content_width;
    c.cb_height = content_height;
    LayoutBox(child, c);
    const Box& cb = child->layout_.box;
    float mt = cb.GetEdge(BoxArea::Margin, BoxEdge::Top), mb = cb.GetEdge(BoxArea::Margin, BoxEdge::Bottom);
    // Adjacent vertical margins of siblings collapse.
    float collapsed = have_previous ? (mt >= 0 && previous_margin >= 0 ? std::max(mt, previous_margin)
                                       : mt < 0 && previous_margin < 0 ? std::min(mt, previous_margin)
                                                                        : mt + previous_margin)
                                    : mt;
    y += collapsed;
    child->layout_.offset_parent = e;
    child->layout_.relative_offset = origin + Vector2f(cb.GetEdge(BoxArea::Margin, BoxEdge::Left), y);
    if (e->layout_.baseline < 0 && child->layout_.baseline >= 0)
      e->layout_.baseline = child->layout_.relative_offset.y + child->layout_.baseline;
    if (child->layout_.last_baseline >= 0)
      e->layout_.last_baseline = child->layout_.relative_offset.y + child->layout_.last_baseline;
    PlaceRelative(child, content_width, content_height);
    y += cb.GetSize(BoxArea::Border).y;
    previous_margin = mb;
    have_previous = true;
  }
  flush_run();
  if (have_previous) y += previous_margin;
  used_height = y;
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
      while (!lines.back().empty() && items[lines.back().back().item].type == InlineItem::Space) lines.back().pop_back();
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
    bool empty_line = line.empty() || (line.size() == 1 && items[line[0].item].type == InlineItem::Break &&
                                        l + 1 == lines.size());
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

void LayoutEngine::LayoutAbsolute(Element* container, const PendingAbsolute& p) {
  Element* e = p.element;
  const ComputedValues& v = e->GetComputedValues();
  const Box& cbox = container->layout_.box;
  Vector2f padding_size = cbox.GetSize(BoxArea::Padding);
  Vector2f padding_origin = cbox.GetPosition(BoxArea::Padding);
  if (!container->GetParentNode() && context_) {
    // The document's initial containing block is the context's area.
    padding_size = Vector2f(float(context_->GetDimensions().x), float(context_->GetDimensions().y));
    padding_origin = {0, 0};
  }
  float cb_w = padding_size.x, cb_h = padding_size.y;
  float left = Resolve(v.left(), cb_w, NAN), right = Resolve(v.right(), cb_w, NAN);
  float top = Resolve(v.top(), cb_h, NAN), bottom = Resolve(v.bottom(), cb_h, NAN);
  Edges edges = ComputeEdges(v, cb_w);

  Constraints c;
  c.cb_width = cb_w;
  c.cb_height = cb_h;
  bool width_auto = v.width().type == LPA::Auto;
  bool height_auto = v.height().type == LPA::Auto;
  if (width_auto) {
    if (!std::isnan(left) && !std::isnan(right)) {
      c.forced_width = std::max(0.0f, cb_w - left - right - edges.margin[1] - edges.margin[3]);
      float min_w = std::max(0.0f, ContentSize(v, v.min_width(), cb_w, edges.Horizontal())) + edges.Horizontal();
      float max_w = ContentSize(v, v.max_width(), cb_w, edges.Horizontal());
      c.forced_width = Clamp(c.forced_width, min_w, max_w < 0 ? -1 : max_w + edges.Horizontal());
    } else {
      c.shrink_to_fit = true;
      c.available_width = cb_w - (std::isnan(left) ? 0 : left) - (std::isnan(right) ? 0 : right);
    }
  }
  if (height_auto && !std::isnan(top) && !std::isnan(bottom)) {
    c.forced_height = std::max(0.0f, cb_h - top - bottom - edges.margin[0] - edges.margin[2]);
    float min_h = std::max(0.0f, ContentSize(v, v.min_height(), cb_h, edges.Vertical())) + edges.Vertical();
    float max_h = ContentSize(v, v.max_height(), cb_h, edges.Vertical());
    c.forced_height = Clamp(c.forced_height, min_h, max_h < 0 ? -1 : max_h + edges.Vertical());
  }
  LayoutBox(e, c);
  Box& box = e->layout_.box;
  Vector2f size = box.GetSize(BoxArea::Border);

  // Auto margins centre a box whose insets and size are all given.
  float ml = edges.margin[3], mr = edges.margin[1], mt = edges.margin[0], mb = edges.margin[2];
  if (!std::isnan(left) && !std::isnan(right) && !width_auto) {
    float free = cb_w - left - right - size.x - (edges.margin_auto[3] ? 0 : ml) - (edges.margin_auto[1] ? 0 : mr);
    if (edges.margin_auto[3] && edges.margin_auto[1]) ml = mr = free / 2;
    else if (edges.margin_auto[3]) ml = free;
    else if (edges.margin_auto[1]) mr = free;
  }
  if (!std::isnan(top) && !std::isnan(bottom) && !height_auto) {
    float free = cb_h - top - bottom - size.y - (edges.margin_auto[0] ? 0 : mt) - (edges.margin_auto[2] ? 0 : mb);
    if (edges.margin_auto[0] && edges.margin_auto[2]) mt = mb = free / 2;
    else if (edges.margin_auto[0]) mt = free;
    else if (edges.margin_auto[2]) mb = free;
  }
  box.SetEdge(BoxArea::Margin, BoxEdge::Left, ml);
  box.SetEdge(BoxArea::Margin, BoxEdge::Right, mr);
  box.SetEdge(BoxArea::Margin, BoxEdge::Top, mt);
  box.SetEdge(BoxArea::Margin, BoxEdge::Bottom, mb);

  // The static position, converted into the container's coordinates.
  Vector2f static_pos = p.static_position;
  if (p.flex_static) {
    Vector2f outer = size + Vector2f(edges.margin[1] + edges.margin[3], edges.margin[0] + edges.margin[2]);
    static_pos += FlexStaticOffset(p.static_parent, e, outer);
  }
  for (Element* s = p.static_parent; s && s != container; s = s->layout_.offset_parent)
    static_pos += s->layout_.relative_offset;
  Vector2f pos;
  if (!std::isnan(left)) pos.x = padding_origin.x + left + ml;
  else if (!std::isnan(right)) pos.x = padding_origin.x + cb_w - right - mr - size.x;
  else pos.x = static_pos.x + ml;
  if (!std::isnan(top)) pos.y = padding_origin.y + top + mt;
  else if (!std::isnan(bottom)) pos.y = padding_origin.y + cb_h - bottom - mb - size.y;
  else pos.y = static_pos.y + mt;
  e->layout_.offset_parent = container;
  e->layout_.relative_offset = pos;
}

Vector2f LayoutEngine::FlexStaticOffset(Element* flex, Element* e, Vector2f outer) {
  const ComputedValues& v = flex->GetComputedValues();
  const ElementLayout& FL = flex->layout_;
  Vector2f free = FL.box.GetSize(BoxArea::Content) - FL.scrollbar_size - outer;
  const bool row = v.flex_direction() == Style::FlexDirection::Row || v.flex_direction() == Style::FlexDirection::RowReverse;
  const bool reverse = v.flex_direction() == Style::FlexDirection::RowReverse || v.flex_direction() == Style::FlexDirection::ColumnReverse;
  float main_free = row ? free.x : free.y, cross_free = row ? free.y : free.x;
  // Distributed alignments fall back to the start (space-between) or the centre.
  float main = 0;
  switch (v.justify_content()) {
    case Style::JustifyContent::FlexStart: case Style::JustifyContent::SpaceBetween: main = reverse ? main_free : 0; break;
    case Style::JustifyContent::FlexEnd: main = reverse ? 0 : main_free; break;
    case Style::JustifyContent::Center: case Style::JustifyContent::SpaceAround: case Style::JustifyContent::SpaceEvenly:
      main = main_free / 2;
      break;
  }
  Style::AlignSelf self = e->GetComputedValues().align_self();
  auto align = self == Style::AlignSelf::Auto ? v.align_items() : static_cast<Style::AlignItems>(static_cast<int>(self) - 1);
  const bool wrap_reverse = v.flex_wrap() == Style::FlexWrap::WrapReverse;
  float cross = 0;
  switch (align) {
    case Style::AlignItems::FlexStart: case Style::AlignItems::Stretch: case Style::AlignItems::Baseline:
      cross = wrap_reverse ? cross_free : 0;
      break;
    case Style::AlignItems::FlexEnd: cross = wrap_reverse ? 0 : cross_free; break;
    case Style::AlignItems::Center: cross = cross_free / 2; break;
  }
  return row ? Vector2f(main, cross) : Vector2f(cross, main);
}

void LayoutEngine::ResetLayout(Element* e) {
  Vector2f scroll = e->layout_.scroll_offset, bars = e->layout_.scrollbar_size;
  e->layout_ = ElementLayout();
  e->layout_.scroll_offset = scroll;
  e->layout_.scrollbar_size = bars;  // where to start looking for scroll bars
  for (int i = 0; i < e->GetNumChildren(true); ++i) ResetLayout(e->GetChild(i));
}

void LayoutEngine::LayoutDocument(ElementDocument* document) {
  Vector2f viewport = context_ ? Vector2f(float(context_->GetDimensions().x), float(context_->GetDimensions().y))
                               : Vector2f(0, 0);
  // Everything starts not laid out; LayoutBox marks what it reaches.
  ResetLayout(document);
  if (document->GetComputedValues().display() == Style::Display::None) return;
  Constraints c;
  c.cb_width = viewport.x;
  c.cb_height = viewport.y;
  LayoutBox(document, c);
  const Box& box = document->layout_.box;
  document->layout_.relative_offset = {box.GetEdge(BoxArea::Margin, BoxEdge::Left), box.GetEdge(BoxArea::Margin, BoxEdge::Top)};
  Finalise(document, {0, 0}, Matrix4f(), false);
}

void LayoutEngine::Finalise(Element* e, Vector2f, const Matrix4f& parent_transform, bool parent_has_transform) {
  ElementLayout& L = e->layout_;
  if (!L.laid_out) {
    for (int i = 0; i < e->GetNumChildren(true); ++i) e->GetChild(i)->layout_.laid_out = false;
    return;
  }
  // Keep scroll positions inside the scrollable range.
  Vector2f client = L.box.GetSize(BoxArea::Padding) - L.scrollbar_size;
  L.scroll_offset.x = std::clamp(L.scroll_offset.x, 0.0f, std::max(0.0f, L.scrollable_size.x - client.x));
  L.scroll_offset.y = std::clamp(L.scroll_offset.y, 0.0f, std::max(0.0f, L.scrollable_size.y - client.y));

  Element* op = L.offset_parent;
  L.absolute_offset = op ? op->layout_.absolute_offset + L.relative_offset : L.relative_offset;
  if (op && !L.fixed_in_scroll) L.absolute_offset -= op->layout_.scroll_offset;

  const ComputedValues& v = e->GetComputedValues();
  L.transform = parent_transform;
  L.has_transform = parent_has_transform;
  if (v.transform() && v.transform()->GetNumPrimitives() > 0) {
    Vector2f size = L.box.GetSize(BoxArea::Border);
    Vector2f origin = L.absolute_offset + Vector2f(Resolve(v.transform_origin_x(), size.x, 0), Resolve(v.transform_origin_y(), size.y, 0));
    float dp = e->GetContext() ? e->GetContext()->GetDensityIndependentPixelRatio() : 1.0f;
    Matrix4f local = Matrix4f::Translate(origin.x, origin.y) * v.transform()->ToMatrix(size, dp, v.font_size()) *
                     Matrix4f::Translate(-origin.x, -origin.y);
    L.transform = parent_transform * local;
    L.has_transform = true;
  }
  for (int i = 0; i < e->GetNumChildren(true); ++i) Finalise(e->GetChild(i), L.absolute_offset, L.transform, L.has_transform);
}

// --- flexbox -----------------------------------------------------------------------

void LayoutEngine::LayoutFlexChildren(Element* e, float content_width, float content_height, float min_h, float max_h,
                                      float& used_width, float& used_height, bool) {
  const ComputedValues& v = e->GetComputedValues();
  const Box& box = e->layout_.box;
  Vector2f origin = box.GetPosition(BoxArea::Content);
  const bool row = v.flex_direction() == Style::FlexDirection::Row || v.flex_direction() == Style::FlexDirection::RowReverse;
  const bool reverse = v.flex_direction() == Style::FlexDirection::RowReverse || v.flex_direction() == Style::FlexDirection::ColumnReverse;
  const bool wrap = v.flex_wrap() != Style::FlexWrap::Nowrap;

  float main_size = row ? content_width : content_height;  // < 0: indefinite
  float cross_size = row ? content_height : content_width;
  float main_gap = row ? Resolve(v.column_gap(), content_width, 0) : Resolve(v.row_gap(), content_height, 0);
  float cross_gap = row ? Resolve(v.row_gap(), content_height, 0) : Resolve(v.column_gap(), content_width, 0);
  // For a column with indefinite height, the main size is bounded by min/max height.
  float main_min = row ? 0 : min_h, main_max = row ? -1 : max_h;

  struct Item {
    Element* e;
    Edges edges;
    float main_edges = 0, cross_edges = 0;  // padding + border
    float margin_main[2] = {}, margin_cross[2] = {};
    bool auto_main[2] = {}, auto_cross[2] = {};
    float base = 0, hypo = 0, target = 0, min = 0, max = -1;
    bool frozen = false;
    float cross = 0;  // border box
    float baseline = 0;
    Style::AlignItems align = Style::AlignItems::Stretch;
    bool cross_auto = true;
    float pos_main = 0, pos_cross = 0;
    bool text = false;
    bool stretched = false;  // the cross size came from the line, not from the item
  };
  // Shrinking is shared by the flex base size of the content box: padding and
  // borders are kept, not shrunk.
  auto inner_base = [](const Item& it) { return std::max(0.0f, it.base - it.main_edges); };
  std::vector<Item> items;
  for (int i = 0; i < e->GetNumChildren(true); ++i) {
    Element* child = e->GetChild(i);
    if (IsScrollbarChild(e, i, child)) continue;
    Item it;
    it.e = child;
    it.text = IsText(child);
    const ComputedValues& cv = child->GetComputedValues();
    if (it.text) {
      bool blank = true;
      for (char ch : static_cast<ElementText*>(child)->GetText()) blank = blank && std::isspace(static_cast<unsigned char>(ch));
      if (blank) continue;
    } else {
      if (cv.display() == Style::Display::None) continue;
      if (IsOutOfFlow(cv)) {
        if (!absolute_stack_.empty()) absolute_stack_.back()->push_back({child, e, origin, true});
        continue;
      }
    }
    it.edges = it.text ? Edges() : ComputeEdges(cv, content_width);
    const int ms = row ? 3 : 0, me = row ? 1 : 2, cs = row ? 0 : 3, ce = row ? 2 : 1;
    it.margin_main[0] = it.edges.margin[ms];
    it.margin_main[1] = it.edges.margin[me];
    it.margin_cross[0] = it.edges.margin[cs];
    it.margin_cross[1] = it.edges.margin[ce];
    it.auto_main[0] = it.edges.margin_auto[ms];
    it.auto_main[1] = it.edges.margin_auto[me];
    it.auto_cross[0] = it.edges.margin_auto[cs];
    it.auto_cross[1] = it.edges.margin_auto[ce];
    if (reverse) {
      // The main-start side of a reversed container is its right (bottom) side.
      std::swap(it.margin_main[0], it.margin_main[1]);
      std::swap(it.auto_main[0], it.auto_main[1]);
    }
    it.main_edges = row ? it.edges.Horizontal() : it.edges.Vertical();
    it.cross_edges = row ? it.edges.Vertical() : it.edges.Horizontal();
    Style::AlignSelf self = it.text ? Style::AlignSelf::Auto : cv.align_self();
    it.align = self == Style::AlignSelf::Auto ? v.align_items() : static_cast<Style::AlignItems>(static_cast<int>(self) - 1);
    it.cross_auto = it.text || (row ? cv.height().type == LPA::Auto : cv.width().type == LPA::Auto);

    // Flex base size (border box).
    if (it.text) {
      it.base = row ? IntrinsicInlineWidth({child}, true) : 0;
      if (!row) it.base = GetFont(child).line_height;
      it.min = 0;
    } else {
      float basis = Resolve(cv.flex_basis(), main_size, -1);
      if (basis >= 0 && cv.box_sizing() == Style::BoxSizing::ContentBox) basis += it.main_edges;
      if (basis < 0) {
        float specified = row ? ContentSize(cv, cv.width(), content_width, it.main_edges)
                              : ContentSize(cv, cv.height(), content_height, it.main_edges);
        if (specified >= 0) basis = specified + it.main_edges;
      }
      if (basis < 0) {
        if (row) {
          basis = IntrinsicWidth(child, true) - it.margin_main[0] - it.margin_main[1];
        } else {
          Constraints c;
          c.cb_width = content_width;
          c.cb_height = content_height;
          if (it.align == Style::AlignItems::Stretch && it.cross_auto && !it.auto_cross[0] && !it.auto_cross[1] && cross_size >= 0)
            c.forced_width = std::max(0.0f, cross_size - it.margin_cross[0] - it.margin_cross[1]);
          else {
            c.shrink_to_fit = true;
            c.available_width = content_width;
          }
          LayoutBox(child, c);
          basis = child->layout_.box.GetSize(BoxArea::Border).y;
        }
      }
      it.base = std::max(basis, it.main_edges);
      float min = row ? ContentSize(cv, cv.min_width(), content_width, it.main_edges)
                      : ContentSize(cv, cv.min_height(), content_height, it.main_edges);
      float max = row ? ContentSize(cv, cv.max_width(), content_width, it.main_edges)
                      : ContentSize(cv, cv.max_height(), content_height, it.main_edges);
      it.min = std::max(min, 0.0f) + it.main_edges;
      it.max = max < 0 ? -1 : max + it.main_edges;
    }
    it.hypo = Clamp(it.base, it.min, it.max);
    items.push_back(it);
  }

  // Lines.
  float line_limit = main_size >= 0 ? main_size : (main_max >= 0 ? main_max : INFINITY);
  std::vector<std::pair<size_t, size_t>> lines;  // [begin, end)
  {
    size_t begin = 0;
    float sum = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      float outer = items[i].hypo + items[i].margin_main[0] + items[i].margin_main[1];
      if (wrap && i > begin && sum + main_gap + outer > line_limit + 0.01f) {
        lines.push_back({begin, i});
        begin = i;
        sum = 0;
      }
      sum += (i > begin ? main_gap : 0) + outer;
    }
    if (begin < items.size() || lines.empty()) lines.push_back({begin, items.size()});
  }

  // Main size of a column container with indefinite height: its items' hypothetical sizes.
  float container_main = main_size;
  if (container_main < 0) {
    float longest = 0;
    for (auto [b, en] : lines) {
      float sum = 0;
      for (size_t i = b; i < en; ++i) sum += items[i].hypo + items[i].margin_main[0] + items[i].margin_main[1] + (i > b ? main_gap : 0);
      longest = std::max(longest, sum);
    }
    container_main = Clamp(longest, main_min, main_max);
  }

  // Resolve flexible lengths per line.
  for (auto [b, en] : lines) {
    float used = 0;
    for (size_t i = b; i < en; ++i) used += items[i].hypo + items[i].margin_main[0] + items[i].margin_main[1] + (i > b ? main_gap : 0);
    bool grow = used < container_main;
    for (size_t i = b; i < en; ++i) {
      Item& it = items[i];
      const ComputedValues& cv = it.e->GetComputedValues();
      float factor = it.text ? (grow ? 0 : 1) : (grow ? cv.flex_grow() : cv.flex_shrink());
      it.frozen = factor == 0 || (grow && it.base > it.hypo) || (!grow && it.base < it.hypo);
      it.target = it.hypo;
    }
    float initial_free = container_main;
    for (size_t i = b; i < en; ++i)
      initial_free -= (items[i].frozen ? items[i].target : items[i].base) + items[i].margin_main[0] + items[i].margin_main[1] + (i > b ? main_gap : 0);
    for (int guard = 0; guard < 64; ++guard) {
      bool any = false;
      float free = container_main, sum_factor = 0, sum_scaled = 0;
      for (size_t i = b; i < en; ++i) {
        Item& it = items[i];
        free -= (it.frozen ? it.target : it.base) + it.margin_main[0] + it.margin_main[1] + (i > b ? main_gap : 0);
        if (it.frozen) continue;
        any = true;
        const ComputedValues& cv = it.e->GetComputedValues();
        float f = it.text ? 1 : (grow ? cv.flex_grow() : cv.flex_shrink());
        sum_factor += f;
        sum_scaled += f * inner_base(it);
      }
      if (!any) break;
      if (sum_factor < 1 && std::fabs(initial_free * sum_factor) < std::fabs(free)) free = initial_free * sum_factor;
      float total_violation = 0;
      for (size_t i = b; i < en; ++i) {
        Item& it = items[i];
        if (it.frozen) continue;
        const ComputedValues& cv = it.e->GetComputedValues();
        float f = it.text ? 1 : (grow ? cv.flex_grow() : cv.flex_shrink());
        float t = it.base;
        if (grow && sum_factor > 0) t = it.base + free * f / sum_factor;
        else if (!grow && sum_scaled > 0) t = it.base + free * (f * inner_base(it)) / sum_scaled;
        float clamped = Clamp(t, it.min, it.max);
        total_violation += clamped - t;
        it.target = clamped;
      }
      for (size_t i = b; i < en; ++i) {
        Item& it = items[i];
        if (it.frozen) continue;
        float unclamped_diff = it.target - Clamp(it.target, it.min, it.max);
        (void)unclamped_diff;
        bool at_min = it.target <= it.min + 1e-4f, at_max = it.max >= 0 && it.target >= it.max - 1e-4f;
        if (total_violation == 0 || (total_violation > 0 && at_min) || (total_violation < 0 && at_max)) it.frozen = true;
      }
    }
  }

  // Hypothetical cross sizes: lay out each item at its main size.
  for (Item& it : items) {
    if (it.text) {
      float w = row ? it.target : (cross_size >= 0 ? cross_size : IntrinsicInlineWidth({it.e}, true));
      it.cross = row ? GetFont(it.e).line_height : w;
      continue;
    }
    const ComputedValues& cv = it.e->GetComputedValues();
    Constraints c;
    c.cb_width = content_width;
    c.cb_height = content_height;
    if (row) {
      c.forced_width = it.target;
    } else {
      c.forced_height = it.target;
      if (!it.cross_auto) {
      } else if (it.align == Style::AlignItems::Stretch && !it.auto_cross[0] && !it.auto_cross[1] && cross_size >= 0) {
        c.forced_width = std::max(0.0f, cross_size - it.margin_cross[0] - it.margin_cross[1]);
      } else {
        c.shrink_to_fit = true;
        c.available_width = content_width;
      }
    }
    (void)cv;
    LayoutBox(it.e, c);
    const Box& b = it.e->layout_.box;
    it.cross = row ? b.GetSize(BoxArea::Border).y : b.GetSize(BoxArea::Border).x;
    float bl = it.e->layout_.baseline;
    it.baseline = it.margin_cross[0] + (bl >= 0 ? bl : b.GetSize(BoxArea::Border).y);
  }

  // Line cross sizes.
  std::vector<float> line_cross(lines.size(), 0), line_baseline(lines.size(), 0);
  for (size_t l = 0; l < lines.size(); ++l) {
    float max_outer = 0, max_above = 0, max_below = 0;
    for (size_t i = lines[l].first; i < lines[l].second; ++i) {
      Item& it = items[i];
      float outer = it.cross + it.margin_cross[0] + it.margin_cross[1];
      if (row && it.align == Style::AlignItems::Baseline && !it.auto_cross[0] && !it.auto_cross[1]) {
        max_above = std::max(max_above, it.baseline);
        max_below = std::max(max_below, outer - it.baseline);
      } else {
        max_outer = std::max(max_outer, outer);
      }
    }
    line_baseline[l] = max_above;
    line_cross[l] = std::max(max_outer, max_above + max_below);
  }
  if (!wrap && cross_size >= 0) line_cross[0] = cross_size;

  float total_cross = 0;
  for (size_t l = 0; l < lines.size(); ++l) total_cross += line_cross[l] + (l ? cross_gap : 0);
  float container_cross = cross_size;
  if (container_cross < 0) {
    container_cross = total_cross;
    if (row) container_cross = Clamp(container_cross, min_h, max_h);
  }

  // align-content distributes the lines of a multi-line container.
  float cross_free = container_cross - total_cross;
  float line_start = 0, line_between = 0;
  if (wrap) {
    size_t n = lines.size();
    switch (v.align_content()) {
      case Style::AlignContent::FlexStart: break;
      case Style::AlignContent::FlexEnd: line_start = cross_free; break;
      case Style::AlignContent::Center: line_start = cross_free / 2; break;
      case Style::AlignContent::SpaceBetween: if (n > 1 && cross_free > 0) line_between = cross_free / float(n - 1); break;
      case Style::AlignContent::SpaceAround:
        if (cross_free > 0) { line_between = cross_free / float(n); line_start = line_between / 2; }
        else line_start = cross_free / 2;
        break;
      case Style::AlignContent::SpaceEvenly:
        if (cross_free > 0) { line_between = cross_free / float(n + 1); line_start = line_between; }
        else line_start = cross_free / 2;
        break;
      case Style::AlignContent::Stretch:
        if (cross_free > 0) for (float& lc : line_cross) lc += cross_free / float(n);
        break;
    }
  }

  // Place items.
  float cross_cursor = line_start;
  std::vector<float> line_pos(lines.size());
  for (size_t l = 0; l < lines.size(); ++l) {
    line_pos[l] = cross_cursor;
    cross_cursor += line_cross[l] + cross_gap + line_between;
  }
  if (v.flex_wrap() == Style::FlexWrap::WrapReverse)
    for (size_t l = 0; l < lines.size(); ++l) line_pos[l] = container_cross - line_pos[l] - line_cross[l];

  for (size_t l = 0; l < lines.size(); ++l) {
    auto [b, en] = lines[l];
    float used = 0;
    int auto_margins = 0;
    for (size_t i = b; i < en; ++i) {
      used += items[i].target + items[i].margin_main[0] + items[i].margin_main[1] + (i > b ? main_gap : 0);
      auto_margins += items[i].auto_main[0] + items[i].auto_main[1];
    }
    float free = container_main - used;
    float start = 0, between = 0;
    size_t n = en - b;
    if (auto_margins > 0 && free > 0) {
      float each = free / float(auto_margins);
      for (size_t i = b; i < en; ++i) {
        if (items[i].auto_main[0]) items[i].margin_main[0] += each;
        if (items[i].auto_main[1]) items[i].margin_main[1] += each;
      }
    } else {
      switch (v.justify_content()) {
        case Style::JustifyContent::FlexStart: break;
        case Style::JustifyContent::FlexEnd: start = free; break;
        case Style::JustifyContent::Center: start = free / 2; break;
        case Style::JustifyContent::SpaceBetween: if (n > 1 && free > 0) between = free / float(n - 1); break;
        case Style::JustifyContent::SpaceAround:
          if (free > 0) { between = free / float(n); start = between / 2; } else start = free / 2;
          break;
        case Style::JustifyContent::SpaceEvenly:
          if (free > 0) { between = free / float(n + 1); start = between; } else start = free / 2;
          break;
      }
    }
    float cursor = start;
    for (size_t i = b; i < en; ++i) {
      Item& it = items[i];
      cursor += it.margin_main[0];
      it.pos_main = reverse ? container_main - cursor - it.target : cursor;
      cursor += it.target + it.margin_main[1] + main_gap + between;

      // Cross axis.
      float lc = line_cross[l];
      float outer = it.cross + it.margin_cross[0] + it.margin_cross[1];
      it.stretched = false;
      if (it.align == Style::AlignItems::Stretch && it.cross_auto && !it.auto_cross[0] && !it.auto_cross[1] && !it.text) {
        it.stretched = true;
        const ComputedValues& cv = it.e->GetComputedValues();
        float min = row ? ContentSize(cv, cv.min_height(), content_height, it.cross_edges)
                        : ContentSize(cv, cv.min_width(), content_width, it.cross_edges);
        float max = row ? ContentSize(cv, cv.max_height(), content_height, it.cross_edges)
                        : ContentSize(cv, cv.max_width(), content_width, it.cross_edges);
        it.cross = Clamp(lc - it.margin_cross[0] - it.margin_cross[1], std::max(min, 0.0f) + it.cross_edges,
                         max < 0 ? -1 : max + it.cross_edges);
        outer = it.cross + it.margin_cross[0] + it.margin_cross[1];
      }
      float offset = 0;
      int auto_cross = it.auto_cross[0] + it.auto_cross[1];
      if (auto_cross > 0) {
        float f = std::max(0.0f, lc - outer);
        offset = it.auto_cross[0] ? (auto_cross == 2 ? f / 2 : f) : 0;
      } else {
        switch (it.align) {
          case Style::AlignItems::FlexStart: case Style::AlignItems::Stretch: break;
          case Style::AlignItems::FlexEnd: offset = lc - outer; break;
          case Style::AlignItems::Center: offset = (lc - outer) / 2; break;
          case Style::AlignItems::Baseline: offset = row ? line_baseline[l] - it.baseline : 0; break;
        }
      }
      if (v.flex_wrap() == Style::FlexWrap::WrapReverse && auto_cross == 0 && it.align != Style::AlignItems::Baseline) {
        if (it.align == Style::AlignItems::FlexStart) offset = lc - outer;
        else if (it.align == Style::AlignItems::FlexEnd) offset = 0;
      }
      it.pos_cross = line_pos[l] + offset + it.margin_cross[0];
    }
  }

  // Final layout at the resolved sizes, and positions. Each item's baseline (its
  // first, else its bottom border edge) is kept in the container's coordinates.
  for (Item& it : items) {
    Vector2f pos = row ? Vector2f(it.pos_main, it.pos_cross) : Vector2f(it.pos_cross, it.pos_main);
    if (it.text) {
      float w = row ? it.target : it.cross;
      e->layout_.baseline = -1;
      float h = LayoutInlineRun(e, {it.e}, origin + pos, w);
      it.baseline = e->layout_.baseline >= 0 ? e->layout_.baseline : origin.y + pos.y + h;
      continue;
    }
    // An item that was not stretched keeps the layout it got at its main size.
    if (it.stretched) {
      Constraints c;
      c.cb_width = content_width;
      c.cb_height = content_height;
      c.forced_width = row ? it.target : it.cross;
      c.forced_height = row ? it.cross : it.target;
      LayoutBox(it.e, c);
    }
    it.e->layout_.offset_parent = e;
    it.e->layout_.relative_offset = origin + pos;
    PlaceRelative(it.e, content_width, content_height);
    const ElementLayout& IL = it.e->layout_;
    it.baseline = IL.relative_offset.y + (IL.baseline >= 0 ? IL.baseline : IL.box.GetSize(BoxArea::Border).y);
  }
  // The container's baseline: that of the first item aligned by baseline on the
  // first line, else that of the first item.
  e->layout_.baseline = -1;
  if (!items.empty()) {
    const Item* first = &items[lines[0].first];
    for (size_t i = lines[0].first; i < lines[0].second; ++i)
      if (row && items[i].align == Style::AlignItems::Baseline && !items[i].auto_cross[0] && !items[i].auto_cross[1]) {
        first = &items[i];
        break;
      }
    e->layout_.baseline = first->baseline;
  }
  e->layout_.last_baseline = e->layout_.baseline;
  used_width = content_width;
  used_height = row ? container_cross : container_main;
}

// --- hit-testing -----------------------------------------------------------------

Element* LayoutEngine::HitTest(Element* e, Vector2f point) {
  ElementLayout& L = e->layout_;
  if (!L.laid_out || IsText(e)) return nullptr;
  const ComputedValues& v = e->GetComputedValues();
  if (v.display() == Style::Display::None) return nullptr;
  Vector2f local = point;
  if (L.has_transform) {
    Matrix4f inverse;
    if (!L.transform.Inverse2D(inverse)) return nullptr;
    local = inverse.TransformPoint(point);
  }
  Vector2f pos = L.absolute_offset, size = L.box.GetSize(BoxArea::Border);
  bool inside = local.x >= pos.x && local.y >= pos.y && local.x < pos.x + size.x && local.y < pos.y + size.y;
  bool clip_children = ClipsContent(v) && !inside;
  if (!clip_children) {
    // Positioned children paint above the others; later siblings above earlier ones;
    // internal parts (scroll bars, drop-down boxes) above all of them.
    std::vector<Element*> order;
    for (int i = 0; i < e->GetNumChildren(); ++i)
      if (!IsPositioned(e->GetChild(i)->GetComputedValues())) order.push_back(e->GetChild(i));
    std::vector<Element*> positioned;
    for (int i = 0; i < e->GetNumChildren(); ++i)
      if (IsPositioned(e->GetChild(i)->GetComputedValues())) positioned.push_back(e->GetChild(i));
    std::stable_sort(positioned.begin(), positioned.end(), [](Element* a, Element* b) {
      return a->GetComputedValues().z_index() < b->GetComputedValues().z_index();
    });
    order.insert(order.end(), positioned.begin(), positioned.end());
    for (int i = e->GetNumChildren(); i < e->GetNumChildren(true); ++i) order.push_back(e->GetChild(i));
    for (auto it = order.rbegin(); it != order.rend(); ++it)
      if (Element* hit = HitTest(*it, point)) return hit;
  }
  if (inside && v.pointer_events() != Style::PointerEvents::None && v.visibility() == Style::Visibility::Visible) return e;
  return nullptr;
}

namespace {
void ComputeStyles(Element* e) {
  e->GetComputedValues();
  for (int i = 0; i < e->GetNumChildren(true); ++i) ComputeStyles(e->GetChild(i));
}
}  // namespace

void ElementDocument::UpdateLayout() {
  // Styles first, so that computing them during layout changes nothing.
  ComputeStyles(this);
  layout_dirty_ = false;
  LayoutEngine engine(context_);
  engine.LayoutDocument(this);
  layout_dirty_ = false;
}

Element* Context::GetElementAtPoint(Vector2f point, const Element* ignore) const {
  ElementDocument* modal = GetTopModalDocument();
  for (auto it = documents_.rbegin(); it != documents_.rend(); ++it) {
    ElementDocument* doc = it->get();
    if (!doc->IsVisible()) continue;
    if (doc->IsLayoutDirty()) doc->UpdateLayout();
    ElementList overlays = GetOverlays(doc);
    for (auto o = overlays.rbegin(); o != overlays.rend(); ++o)
      if (Element* hit = LayoutEngine::HitTest(*o, point); hit && hit != ignore) return hit;
    if (Element* hit = LayoutEngine::HitTest(doc, point); hit && hit != ignore) return hit;
    if (modal == doc) break;
  }
  return nullptr;
}

// --- fonts -------------------------------------------------------------------------

FontFaceHandle FixedMetricFontEngine::GetFontFaceHandle(const String&, Style::FontStyle, Style::FontWeight, float size) {
  // The handle carries the size in hundredths of a pixel.
  return static_cast<FontFaceHandle>(std::max(0.0f, size) * 100.0f + 0.5f) + 1;
}

FontMetrics FixedMetricFontEngine::GetMetrics(FontFaceHandle handle) {
  float size = static_cast<float>(handle - 1) / 100.0f;
  return {size, size * 0.8f, size * 0.2f, size, size * 0.5f};
}

float FixedMetricFontEngine::GetStringWidth(FontFaceHandle handle, std::string_view text, float letter_spacing) {
  float size = static_cast<float>(handle - 1) / 100.0f;
  int characters = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  return static_cast<float>(characters) * (size * 0.5f + letter_spacing);
}


}  // namespace Rml
