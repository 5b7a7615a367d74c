// Painting: turns laid-out documents into the render interface's classic calls.
//
// Each element paints, in order, its background (inside the border, with the inner
// corner radii), its borders (per side colour and width, per corner radius), its
// picture (img, svg) over the content box, and then its children: those in flow in
// document order, then the positioned ones by z-index, the same order hit-testing
// uses. Text children draw their laid-out lines. Opacity multiplies down the tree
// into the vertex colours; overflow other than visible clips the descendants to the
// padding box with a scissor rectangle (the bounding box of the padding box when the
// element is transformed); transforms go to the render interface as matrices, with
// geometry in untransformed context coordinates. Box edges snap to whole pixels.
//
// Building the geometry is most of a frame's cost, and most frames change
// nothing: each context keeps the geometry of every box and text from frame to
// frame, with everything it was made from, and makes it anew only when one of
// those differs. Geometry is a function of those inputs alone, so an entry left
// by an element that is gone can only ever be reused for identical geometry.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <unordered_map>

#include "painting.h"

namespace Rml {

namespace {

using Style::ComputedValues;

struct ClipRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
    bool operator==(const ClipRect&) const = default;
};

struct Rect {
    float x0, y0, x1, y1;
};

struct Radius {
    float x = 0, y = 0;
};

Colourb Fade(Colourb c, float opacity) {
    c.alpha = static_cast<byte>(std::lround(std::clamp(float(c.alpha) * opacity, 0.0f, 255.0f)));
    return c;
}

bool ClipsContent(const ComputedValues& v) {
    return v.overflow_x() != Style::Overflow::Visible || v.overflow_y() != Style::Overflow::Visible;
}

bool IsPositioned(Element* e) { return e->GetComputedValues().position() != Style::Position::Static; }

float BorderWidth(float w) { return w > 0 ? std::max(1.0f, std::round(w)) : 0.0f; }

// The area of a box in context coordinates, snapped to whole pixels.
Rect SnappedArea(const ElementLayout& L, BoxArea area) {
    Vector2f pos = L.absolute_offset + L.box.GetPosition(area);
    Vector2f size = L.box.GetSize(area);
    return {std::round(pos.x), std::round(pos.y), std::round(pos.x + size.x), std::round(pos.y + size.y)};
}

// The context-space bounding box of a rectangle under the element's transform.
ClipRect BoundingClip(const ElementLayout& L, const Rect& r) {
    if (!L.has_transform)
        return {detail::ToPixel(r.x0), detail::ToPixel(r.y0), detail::ToPixel(r.x1), detail::ToPixel(r.y1)};
    Vector2f corners[4] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
    float l = INFINITY, t = INFINITY, rt = -INFINITY, b = -INFINITY;
    for (Vector2f c : corners) {
        Vector2f q = L.transform.TransformPoint(c);
        l = std::min(l, q.x);
        t = std::min(t, q.y);
        rt = std::max(rt, q.x);
        b = std::max(b, q.y);
    }
    return {detail::ToPixel(std::floor(l)), detail::ToPixel(std::floor(t)), detail::ToPixel(std::ceil(rt)),
            detail::ToPixel(std::ceil(b))};
}

ClipRect Intersect(const ClipRect& a, const ClipRect& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

bool Overlaps(const ClipRect& a, const ClipRect& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

// Geometry of a box's background and borders.
class BoxGeometry {
public:
    BoxGeometry(std::vector<Vertex>& vertices, std::vector<int>& indices) : vertices_(vertices), indices_(indices) {}

    // widths and colours: top, right, bottom, left; radii: top-left, top-right,
    // bottom-right, bottom-left (outer edge).
    void Build(const Rect& o, const float widths[4], const Colourb colours[4], Colourb background, const Radius radii[4]) {
        float ix0 = o.x0 + widths[3], iy0 = o.y0 + widths[0];
        float ix1 = std::max(ix0, o.x1 - widths[1]), iy1 = std::max(iy0, o.y1 - widths[2]);
        const float pi = std::numbers::pi_v<float>;
        struct CornerSpec {
            Vector2f outer_centre, inner_centre;
            Radius outer, inner;
            float start;
            int before, after;
        } corners[4];
        // Top-left: from the left side (angle pi) to the top side (3pi/2), y pointing down.
        auto inner_radius = [](Radius r, float wx, float wy) {
            return Radius{std::max(0.0f, r.x - wx), std::max(0.0f, r.y - wy)};
        };
        Radius in0 = inner_radius(radii[0], widths[3], widths[0]);
        Radius in1 = inner_radius(radii[1], widths[1], widths[0]);
        Radius in2 = inner_radius(radii[2], widths[1], widths[2]);
        Radius in3 = inner_radius(radii[3], widths[3], widths[2]);
        corners[0] = {{o.x0 + radii[0].x, o.y0 + radii[0].y}, {ix0 + in0.x, iy0 + in0.y}, radii[0], in0, pi, 3, 0};
        corners[1] = {{o.x1 - radii[1].x, o.y0 + radii[1].y}, {ix1 - in1.x, iy0 + in1.y}, radii[1], in1, 1.5f * pi, 0, 1};
        corners[2] = {{o.x1 - radii[2].x, o.y1 - radii[2].y}, {ix1 - in2.x, iy1 - in2.y}, radii[2], in2, 0, 1, 2};
        corners[3] = {{o.x0 + radii[3].x, o.y1 - radii[3].y}, {ix0 + in3.x, iy1 - in3.y}, radii[3], in3, 0.5f * pi, 2, 3};

        rungs_.clear();
        for (const CornerSpec& c : corners) {
            float r = std::max(c.outer.x, c.outer.y);
            int segments = r > 0 ? std::clamp(detail::ToPixel(std::ceil(r / 1.5f)), 2, 24) : 0;
            float split = c.start + std::atan2(widths[c.before], widths[c.after]);
            auto point = [&](Vector2f cs, int side) {
                rungs_.push_back({{c.outer_centre.x + c.outer.x * cs.x, c.outer_centre.y + c.outer.y * cs.y},
                                  {c.inner_centre.x + c.inner.x * cs.x, c.inner_centre.y + c.inner.y * cs.y},
                                  side});
            };
            // The two sides meet on the line from the outer to the inner corner.
            Vector2f at_split{std::cos(split), std::sin(split)};
            bool split_done = false;
            if (segments > 0) {
                const std::vector<Vector2f>& arc = QuarterArc(segments);
                int quarter = detail::ToPixel(std::round(c.start / (0.5f * pi))) & 3;
                for (int i = 0; i <= segments; ++i) {
                    float angle = c.start + 0.5f * pi * float(i) / float(segments);
                    if (!split_done && angle >= split) {
                        point(at_split, c.before);
                        point(at_split, c.after);
                        split_done = true;
                        if (angle == split) continue;
                    }
                    point(Rotate(quarter, arc[size_t(i)]), split_done ? c.after : c.before);
                }
            }
            if (!split_done) {
                point(at_split, c.before);
                point(at_split, c.after);
            }
        }

        if (background.alpha > 0 && ix1 > ix0 && iy1 > iy0) {
            int centre = static_cast<int>(vertices_.size());
            vertices_.push_back({{(ix0 + ix1) / 2, (iy0 + iy1) / 2}, background, {}});
            int first = -1, previous = -1;
            Vector2f last{NAN, NAN};
            for (const Rung& rung : rungs_) {
                if (rung.inner == last) continue;
                last = rung.inner;
                int index = static_cast<int>(vertices_.size());
                vertices_.push_back({rung.inner, background, {}});
                if (previous >= 0) Triangle(centre, previous, index);
                else first = index;
                previous = index;
            }
            if (first >= 0 && previous != first) Triangle(centre, previous, first);
        }

        for (size_t i = 0; i < rungs_.size(); ++i) {
            const Rung& a = rungs_[i];
            const Rung& b = rungs_[(i + 1) % rungs_.size()];
            if (a.side != b.side || widths[a.side] <= 0 || colours[a.side].alpha == 0) continue;
            if (a.outer == b.outer && a.inner == b.inner) continue;
            Colourb colour = colours[a.side];
            int base = static_cast<int>(vertices_.size());
            vertices_.push_back({a.outer, colour, {}});
            vertices_.push_back({b.outer, colour, {}});
            vertices_.push_back({b.inner, colour, {}});
            vertices_.push_back({a.inner, colour, {}});
            Triangle(base, base + 1, base + 2);
            Triangle(base, base + 2, base + 3);
        }
    }

private:
    struct Rung {
        Vector2f outer, inner;
        int side;
    };
    // Cosine and sine of i / n of a quarter turn, for the few segment counts used.
    static const std::vector<Vector2f>& QuarterArc(int n) {
        static std::vector<Vector2f> arcs[25];
        std::vector<Vector2f>& arc = arcs[n];
        if (arc.empty())
            for (int i = 0; i <= n; ++i) {
                float a = 0.5f * std::numbers::pi_v<float> * float(i) / float(n);
                arc.push_back({std::cos(a), std::sin(a)});
            }
        return arc;
    }
    // (cos, sin) of a quarter turns plus the angle whose (cos, sin) is `v`.
    static Vector2f Rotate(int quarter, Vector2f v) {
        switch (quarter) {
        case 1: return {-v.y, v.x};
        case 2: return {-v.x, -v.y};
        case 3: return {v.y, -v.x};
        default: return v;
        }
    }

    void Triangle(int a, int b, int c) {
        indices_.push_back(a);
        indices_.push_back(b);
        indices_.push_back(c);
    }

    std::vector<Vertex>& vertices_;
    std::vector<int>& indices_;
    std::vector<Rung> rungs_;
};

// What a box's background and borders are made from; compared bytewise.
struct BoxInputs {
    Rect outer;
    float widths[4];
    Colourb colours[4];
    Colourb background;
    Radius radii[4];
};
static_assert(sizeof(BoxInputs) == sizeof(float) * (4 + 4 + 8) + sizeof(Colourb) * 5, "BoxInputs must have no padding");

struct TextInputs {
    FontEngineInterface* engine = nullptr;
    uint64_t glyph_generation = 0;
    FontFaceHandle face = 0;
    Vector2f offset;
    Colourb colour;
    float letter_spacing = 0;
    std::vector<ElementText::Line> lines;

    bool Matches(FontEngineInterface* e, uint64_t generation, FontFaceHandle f, Vector2f o, Colourb c, float spacing,
                 const std::vector<ElementText::Line>& l) const {
        if (!(engine == e && glyph_generation == generation && face == f && offset == o && colour == c &&
              letter_spacing == spacing && lines.size() == l.size()))
            return false;
        for (size_t i = 0; i < l.size(); ++i)
            if (!(lines[i].position == l[i].position && lines[i].baseline == l[i].baseline && lines[i].text == l[i].text))
                return false;
        return true;
    }
};

struct PaintEntry {
    uint64_t frame = 0;
    bool has_box = false;
    BoxInputs box{};
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    bool has_text = false;
    TextInputs text;
    std::vector<TexturedMesh> meshes;
};

struct PaintCache {
    uint64_t frame = 0;
    std::unordered_map<const Element*, PaintEntry> entries;
};

std::unordered_map<const Context*, PaintCache>& PaintCaches() {
    static std::unordered_map<const Context*, PaintCache> caches;
    return caches;
}

class Painter {
public:
    Painter(RenderInterface* ri, Context* context, PaintCache& cache) : ri_(ri), context_(context), cache_(cache) {
        ri_->SetTransform(nullptr);
        ri_->EnableScissorRegion(false);
    }

    // A document, then its overlays (an open select box): on top and not clipped by
    // the ancestors they belong to.
    void PaintDocument(ElementDocument* document) {
        Paint(document, 1.0f, nullptr);
        for (Element* overlay : context_->GetOverlays(document)) Paint(overlay, 1.0f, nullptr);
    }

    void Finish() {
        if (has_transform_) ri_->SetTransform(nullptr);
        if (scissor_enabled_) ri_->EnableScissorRegion(false);
    }

private:
    void Paint(Element* e, float opacity, const ClipRect* clip) {
        const ElementLayout& L = e->GetLayoutState();
        if (!L.laid_out) return;
        const ComputedValues& v = e->GetComputedValues();
        if (v.display() == Style::Display::None) return;
        float alpha = opacity * std::clamp(v.opacity(), 0.0f, 1.0f);
        if (alpha <= 0) return;
        bool visible = v.visibility() == Style::Visibility::Visible;

        if (ElementText* text = e->AsText()) {
            if (visible) PaintText(text, v, alpha, clip);
            return;
        }
        if (visible) {
            Rect border = SnappedArea(L, BoxArea::Border);
            if (!clip || Overlaps(*clip, BoundingClip(L, border))) {
                PaintBox(e, L, v, alpha, border, clip);
                if (auto* replaced = dynamic_cast<ReplacedElement*>(e)) PaintReplaced(replaced, L, v, alpha, clip);
            }
        }
        // Internal parts (a field's text, a select's parts, scroll bars) paint like children.
        const int child_count = e->GetNumChildren(true);
        if (child_count == 0) return;

        ClipRect child_clip;
        const ClipRect* children_clip = clip;
        if (ClipsContent(v)) {
            child_clip = BoundingClip(L, SnappedArea(L, BoxArea::Padding));
            if (clip) child_clip = Intersect(child_clip, *clip);
            if (child_clip.Empty()) return;
            children_clip = &child_clip;
        }
        // The order hit-testing uses, reversed: later siblings and positioned boxes on top.
        size_t mark = order_.size();
        for (int i = 0; i < child_count; ++i)
            if (!IsPositioned(e->GetChild(i))) order_.push_back(e->GetChild(i));
        size_t positioned = order_.size();
        for (int i = 0; i < child_count; ++i)
            if (IsPositioned(e->GetChild(i))) order_.push_back(e->GetChild(i));
        std::stable_sort(order_.begin() + std::ptrdiff_t(positioned), order_.end(), [](Element* a, Element* b) {
            return a->GetComputedValues().z_index() < b->GetComputedValues().z_index();
        });
        for (size_t i = mark; i < order_.size(); ++i) Paint(order_[i], alpha, children_clip);
        order_.resize(mark);
    }

    void PaintBox(const Element* e, const ElementLayout& L, const ComputedValues& v, float alpha, const Rect& o,
                  const ClipRect* clip) {
        float widths[4] = {BorderWidth(v.border_top_width()), BorderWidth(v.border_right_width()),
                           BorderWidth(v.border_bottom_width()), BorderWidth(v.border_left_width())};
        Colourb colours[4] = {Fade(v.border_top_color(), alpha), Fade(v.border_right_color(), alpha),
                              Fade(v.border_bottom_color(), alpha), Fade(v.border_left_color(), alpha)};
        Colourb background = Fade(v.background_color(), alpha);
        bool any_border = false;
        for (int i = 0; i < 4; ++i) any_border = any_border || (widths[i] > 0 && colours[i].alpha > 0);
        if (!any_border && background.alpha == 0) return;

        // Corner radii: lengths are circular, percentages of the box's width and height.
        float w = o.x1 - o.x0, h = o.y1 - o.y0;
        const Style::LengthPercentage* specified[4] = {&v.border_top_left_radius(), &v.border_top_right_radius(),
                                                       &v.border_bottom_right_radius(), &v.border_bottom_left_radius()};
        Radius radii[4];
        for (int i = 0; i < 4; ++i) {
            const auto& r = *specified[i];
            bool percent = r.type == Style::LengthPercentage::Percentage;
            radii[i] = {std::max(0.0f, percent ? r.value * w / 100 : r.value),
                        std::max(0.0f, percent ? r.value * h / 100 : r.value)};
        }
        // Radii that do not fit along a side shrink together.
        float scale = 1;
        auto fit = [&](float length, float a, float b) {
            if (a + b > length && a + b > 0) scale = std::min(scale, length / (a + b));
        };
        fit(w, radii[0].x, radii[1].x);
        fit(w, radii[3].x, radii[2].x);
        fit(h, radii[0].y, radii[3].y);
        fit(h, radii[1].y, radii[2].y);
        for (Radius& r : radii) {
            r.x *= scale;
            r.y *= scale;
        }
        BoxInputs inputs{};
        inputs.outer = o;
        std::memcpy(inputs.widths, widths, sizeof widths);
        std::memcpy(inputs.colours, colours, sizeof colours);
        inputs.background = background;
        std::memcpy(inputs.radii, radii, sizeof radii);
        PaintEntry& entry = Entry(e);
        if (!entry.has_box || std::memcmp(&entry.box, &inputs, sizeof inputs) != 0) {
            entry.vertices.clear();
            entry.indices.clear();
            BoxGeometry(entry.vertices, entry.indices).Build(o, widths, colours, background, radii);
            entry.box = inputs;
            entry.has_box = true;
        }
        if (entry.indices.empty()) return;
        UseState(L, clip);
        ri_->RenderGeometry(entry.vertices.data(), int(entry.vertices.size()), entry.indices.data(),
                            int(entry.indices.size()), 0, Vector2f(0, 0));
    }

    PaintEntry& Entry(const Element* e) {
        PaintEntry& entry = cache_.entries[e];
        entry.frame = cache_.frame;
        return entry;
    }

    void PaintReplaced(ReplacedElement* e, const ElementLayout& L, const ComputedValues& v, float alpha,
                       const ClipRect* clip) {
        Rect r = SnappedArea(L, BoxArea::Content);
        // The picture is drawn over the whole box, but its texture is never finer
        // than twice the view: a box far larger than the screen cannot ask for a
        // picture that could not be made.
        const Vector2i view = context_->GetDimensions();
        const int max_side = 2 * std::max({view.x, view.y, 1});
        Vector2i size{std::min(detail::ToPixel(r.x1 - r.x0), max_side), std::min(detail::ToPixel(r.y1 - r.y0), max_side)};
        if (size.x <= 0 || size.y <= 0) return;
        Colourb colour = Fade(v.image_color(), alpha);
        if (colour.alpha == 0) return;
        TextureHandle texture = e->GetPaintTexture(ri_, size);
        if (!texture) return;
        vertices_.clear();
        indices_.clear();
        vertices_.push_back({{r.x0, r.y0}, colour, {0, 0}});
        vertices_.push_back({{r.x1, r.y0}, colour, {1, 0}});
        vertices_.push_back({{r.x1, r.y1}, colour, {1, 1}});
        vertices_.push_back({{r.x0, r.y1}, colour, {0, 1}});
        indices_ = {0, 1, 2, 0, 2, 3};
        Draw(L, clip, texture);
    }

    void PaintText(ElementText* text, const ComputedValues& v, float alpha, const ClipRect* clip) {
        const ElementLayout& L = text->GetLayoutState();
        const auto& lines = text->GetLines();
        if (lines.empty()) return;
        Colourb colour = Fade(v.color(), alpha);
        if (colour.alpha == 0) return;
        if (clip && !Overlaps(*clip, BoundingClip(L, SnappedArea(L, BoxArea::Border)))) return;
        FontEngineInterface* engine = GetFontEngineInterface();
        // Neighbouring texts mostly share their font.
        if (!(font_.engine == engine && font_.family == v.font_family() && font_.style == v.font_style() &&
              font_.weight == v.font_weight() && font_.size == v.font_size()))
            font_ = {
                engine,         v.font_family(),
                v.font_style(), v.font_weight(),
                v.font_size(),  engine->GetFontFaceHandle(v.font_family(), v.font_style(), v.font_weight(), v.font_size())};
        FontFaceHandle face = font_.handle;
        if (!face) return;
        const uint64_t generation = detail::GlyphGeneration();
        PaintEntry& entry = Entry(text);
        // Glyphs made by an application engine are never kept: its pages may change
        // without painting knowing.
        if (generation == 0 || !entry.has_text ||
            !entry.text.Matches(engine, generation, face, L.absolute_offset, colour, v.letter_spacing(), lines)) {
            // Meshes keep their storage from frame to frame, unless the glyph pages
            // they named may be gone.
            if (generation == 0 || entry.text.glyph_generation != generation) entry.meshes.clear();
            for (auto& mesh : entry.meshes) {
                mesh.vertices.clear();
                mesh.indices.clear();
            }
            for (const ElementText::Line& line : lines) {
                Vector2f origin = L.absolute_offset + line.position + Vector2f(0, line.baseline);
                engine->GenerateString(face, line.text, origin, colour, v.letter_spacing(), entry.meshes);
            }
            entry.text = {engine, generation, face, L.absolute_offset, colour, v.letter_spacing(), lines};
            entry.has_text = true;
        }
        // Glyph pages are complete for this element only now: upload, then draw.
        for (auto& mesh : entry.meshes) {
            if (mesh.indices.empty() || !mesh.texture) continue;
            TextureHandle texture = detail::GetGeneratedTexture(ri_, *mesh.texture);
            if (!texture) continue;
            UseState(L, clip);
            ri_->RenderGeometry(mesh.vertices.data(), int(mesh.vertices.size()), mesh.indices.data(),
                                int(mesh.indices.size()), texture, Vector2f(0, 0));
        }
    }

    void Draw(const ElementLayout& L, const ClipRect* clip, TextureHandle texture) {
        if (indices_.empty()) return;
        UseState(L, clip);
        ri_->RenderGeometry(vertices_.data(), int(vertices_.size()), indices_.data(), int(indices_.size()), texture,
                            Vector2f(0, 0));
    }

    void UseState(const ElementLayout& L, const ClipRect* clip) {
        if (L.has_transform) {
            if (!has_transform_ || std::memcmp(&transform_, &L.transform, sizeof(Matrix4f)) != 0) {
                ri_->SetTransform(&L.transform);
                transform_ = L.transform;
                has_transform_ = true;
            }
        } else if (has_transform_) {
            ri_->SetTransform(nullptr);
            has_transform_ = false;
        }
        if (clip) {
            if (!scissor_enabled_) {
                ri_->EnableScissorRegion(true);
                scissor_enabled_ = true;
            }
            if (!(scissor_ == *clip)) {
                ri_->SetScissorRegion(clip->x0, clip->y0, clip->x1 - clip->x0, clip->y1 - clip->y0);
                scissor_ = *clip;
            }
        } else if (scissor_enabled_) {
            ri_->EnableScissorRegion(false);
            scissor_enabled_ = false;
        }
    }

    struct FontChoice {
        FontEngineInterface* engine = nullptr;
        String family;
        Style::FontStyle style{};
        Style::FontWeight weight{};
        float size = -1;
        FontFaceHandle handle = 0;
    };

    RenderInterface* ri_;
    Context* context_;
    FontChoice font_;
    bool has_transform_ = false;
    Matrix4f transform_;
    bool scissor_enabled_ = false;
    ClipRect scissor_{0, 0, -1, -1};
    std::vector<Element*> order_;
    PaintCache& cache_;
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace

namespace detail {

bool RenderContext(Context* context) {
    RenderInterface* ri = GetRenderInterface();
    if (!ri) return false;
    BeginTextureFrame(ri);
    PaintCache& cache = PaintCaches()[context];
    ++cache.frame;
    Painter painter(ri, context, cache);
    for (int i = 0; i < context->GetNumDocuments(); ++i) {
        ElementDocument* document = context->GetDocument(i);
        if (!document->IsVisible()) continue;
        if (document->IsLayoutDirty()) document->UpdateLayout();
        painter.PaintDocument(document);
    }
    painter.Finish();
    // Entries of elements not painted this frame (gone, hidden, scrolled out) are
    // dropped now and then, so the cache follows the page without a sweep every frame.
    if (cache.frame % 64 == 0)
        std::erase_if(cache.entries, [&](const auto& item) { return item.second.frame != cache.frame; });
    return true;
}

void ForgetPaintCache(const Context* context) { PaintCaches().erase(context); }

}  // namespace detail

}  // namespace Rml
