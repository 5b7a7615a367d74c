// The FreeType font engine: faces, size instances, glyph pages and kerning.
#include "uicore/font_engine_freetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "internal.h"
#include "utf8.h"

namespace Rml {

namespace {

constexpr int kPageSize = 512;
constexpr int kMaxPixelSize = 1024;

// Bounds-checked big-endian reads from a font table: a malformed table yields zeros.
struct TableReader {
    const std::vector<byte>* data;
    uint16_t U16(size_t at) const {
        if (at + 2 > data->size()) return 0;
        return static_cast<uint16_t>(((*data)[at] << 8) | (*data)[at + 1]);
    }
    int16_t S16(size_t at) const { return static_cast<int16_t>(U16(at)); }
    uint32_t U32(size_t at) const { return (uint32_t(U16(at)) << 16) | U16(at + 2); }
};

// Pair kerning from the GPOS table: the pair-adjustment lookups of the "kern" feature.
class GposKerning {
public:
    // False when the font has no usable kern feature.
    bool Load(FT_Face face) {
        FT_ULong length = 0;
        if (FT_Load_Sfnt_Table(face, TTAG_GPOS, 0, nullptr, &length) != 0 || length < 10) return false;
        table_.resize(length);
        if (FT_Load_Sfnt_Table(face, TTAG_GPOS, 0, table_.data(), &length) != 0) return false;
        TableReader r{&table_};
        if (r.U16(0) != 1) return false;
        size_t script_list = r.U16(4), feature_list = r.U16(6), lookup_list = r.U16(8);

        // The default language system of the Latin script (else the default script, else the first).
        size_t langsys = 0;
        uint16_t script_count = r.U16(script_list);
        size_t chosen_script = 0;
        for (int pass = 0; pass < 3 && !chosen_script; ++pass) {
            for (uint16_t i = 0; i < script_count; ++i) {
                size_t rec = script_list + 2 + 6u * i;
                uint32_t tag = r.U32(rec);
                if ((pass == 0 && tag == FT_MAKE_TAG('l', 'a', 't', 'n')) ||
                    (pass == 1 && tag == FT_MAKE_TAG('D', 'F', 'L', 'T')) || pass == 2) {
                    chosen_script = script_list + r.U16(rec + 4);
                    break;
                }
            }
        }
        if (chosen_script && r.U16(chosen_script)) langsys = chosen_script + r.U16(chosen_script);
        std::vector<uint16_t> features;
        if (langsys) {
            uint16_t n = r.U16(langsys + 4);
            for (uint16_t i = 0; i < n; ++i) features.push_back(r.U16(langsys + 6 + 2u * i));
        } else {
            for (uint16_t i = 0; i < r.U16(feature_list); ++i) features.push_back(i);
        }
        std::vector<uint16_t> lookups;
        uint16_t feature_count = r.U16(feature_list);
        for (uint16_t f : features) {
            if (f >= feature_count) continue;
            size_t rec = feature_list + 2 + 6u * f;
            if (r.U32(rec) != FT_MAKE_TAG('k', 'e', 'r', 'n')) continue;
            size_t feature = feature_list + r.U16(rec + 4);
            uint16_t n = r.U16(feature + 2);
            for (uint16_t i = 0; i < n; ++i) lookups.push_back(r.U16(feature + 4 + 2u * i));
        }
        std::sort(lookups.begin(), lookups.end());
        lookups.erase(std::unique(lookups.begin(), lookups.end()), lookups.end());
        uint16_t lookup_count = r.U16(lookup_list);
        for (uint16_t l : lookups) {
            if (l >= lookup_count) continue;
            size_t lookup = lookup_list + r.U16(lookup_list + 2 + 2u * l);
            uint16_t type = r.U16(lookup);
            uint16_t subtables = r.U16(lookup + 4);
            std::vector<size_t> pair_subtables;
            for (uint16_t s = 0; s < subtables; ++s) {
                size_t sub = lookup + r.U16(lookup + 6 + 2u * s);
                uint16_t sub_type = type;
                if (type == 9) {  // extension: the real subtable lies further on
                    sub_type = r.U16(sub + 2);
                    sub = sub + r.U32(sub + 4);
                }
                if (sub_type == 2 && sub < table_.size()) pair_subtables.push_back(sub);
            }
            if (!pair_subtables.empty()) lookups_.push_back(std::move(pair_subtables));
        }
        return !lookups_.empty();
    }

    // Adjustment of the first glyph's advance, in font units.
    int Get(uint16_t left, uint16_t right) const {
        TableReader r{&table_};
        int total = 0;
        for (const auto& lookup : lookups_) {
            for (size_t sub : lookup) {
                int value = 0;
                if (Apply(r, sub, left, right, value)) {
                    total += value;
                    break;
                }
            }
        }
        return total;
    }

private:
    static int CoverageIndex(const TableReader& r, size_t coverage, uint16_t glyph) {
        uint16_t format = r.U16(coverage);
        if (format == 1) {
            int lo = 0, hi = r.U16(coverage + 2) - 1;
            while (lo <= hi) {
                int mid = (lo + hi) / 2;
                uint16_t g = r.U16(coverage + 4 + 2u * mid);
                if (g == glyph) return mid;
                if (g < glyph) lo = mid + 1;
                else hi = mid - 1;
            }
        } else if (format == 2) {
            int lo = 0, hi = r.U16(coverage + 2) - 1;
            while (lo <= hi) {
                int mid = (lo + hi) / 2;
                size_t rec = coverage + 4 + 6u * mid;
                if (glyph < r.U16(rec)) hi = mid - 1;
                else if (glyph > r.U16(rec + 2)) lo = mid + 1;
                else return r.U16(rec + 4) + (glyph - r.U16(rec));
            }
        }
        return -1;
    }

    static uint16_t ClassOf(const TableReader& r, size_t class_def, uint16_t glyph) {
        uint16_t format = r.U16(class_def);
        if (format == 1) {
            uint16_t start = r.U16(class_def + 2), count = r.U16(class_def + 4);
            if (glyph >= start && glyph - start < count) return r.U16(class_def + 6 + 2u * (glyph - start));
        } else if (format == 2) {
            int lo = 0, hi = r.U16(class_def + 2) - 1;
            while (lo <= hi) {
                int mid = (lo + hi) / 2;
                size_t rec = class_def + 4 + 6u * mid;
                if (glyph < r.U16(rec)) hi = mid - 1;
                else if (glyph > r.U16(rec + 2)) lo = mid + 1;
                else return r.U16(rec + 4);
            }
        }
        return 0;
    }

    static int ValueSize(uint16_t format) { return 2 * __builtin_popcount(format & 0xFF); }
    static int XAdvance(const TableReader& r, size_t record, uint16_t format) {
        if (!(format & 0x0004)) return 0;
        return r.S16(record + 2u * __builtin_popcount(format & 0x0003));
    }

    // True when the subtable covers the first glyph (the lookup's result is then final).
    static bool Apply(const TableReader& r, size_t sub, uint16_t left, uint16_t right, int& value) {
        uint16_t format = r.U16(sub);
        int index = CoverageIndex(r, sub + r.U16(sub + 2), left);
        if (index < 0) return false;
        uint16_t vf1 = r.U16(sub + 4), vf2 = r.U16(sub + 6);
        int record_size = 2 + ValueSize(vf1) + ValueSize(vf2);
        if (format == 1) {
            if (index >= r.U16(sub + 8)) return false;
            size_t set = sub + r.U16(sub + 10 + 2u * index);
            int lo = 0, hi = r.U16(set) - 1;
            while (lo <= hi) {
                int mid = (lo + hi) / 2;
                size_t rec = set + 2 + size_t(record_size) * mid;
                uint16_t g = r.U16(rec);
                if (g == right) {
                    value = XAdvance(r, rec + 2, vf1);
                    return true;
                }
                if (g < right) lo = mid + 1;
                else hi = mid - 1;
            }
            return false;
        }
        if (format == 2) {
            uint16_t c1 = ClassOf(r, sub + r.U16(sub + 8), left), c2 = ClassOf(r, sub + r.U16(sub + 10), right);
            uint16_t n1 = r.U16(sub + 12), n2 = r.U16(sub + 14);
            if (c1 >= n1 || c2 >= n2) return true;
            int class2_size = ValueSize(vf1) + ValueSize(vf2);
            size_t rec = sub + 16 + (size_t(c1) * n2 + c2) * size_t(class2_size);
            value = XAdvance(r, rec, vf1);
            return true;
        }
        return false;
    }

    std::vector<byte> table_;
    std::vector<std::vector<size_t>> lookups_;
};

struct Face {
    FT_Face ft = nullptr;
    String family;
    String key;  // lower case, for matching
    Style::FontStyle style = Style::FontStyle::Normal;
    int weight = 400;
    bool fallback = false;
    bool kerning_loaded = false;
    bool has_gpos = false;
    GposKerning gpos;
};

struct Glyph {
    float advance = 0;
    int face = -1;  // the face that supplied it
    uint32_t index = 0;
    int left = 0, top = 0, width = 0, height = 0;
    int page = -1, x = 0, y = 0;
};

struct Instance {
    int face = 0;
    int pixel_size = 0;
    FontMetrics metrics;
    std::map<int, FT_Size> sizes;  // per face: the primary and any fallback used
    std::unordered_map<char32_t, Glyph> glyphs;
    std::unordered_map<uint64_t, float> kerning;
};

struct Page {
    UniquePtr<GeneratedTexture> texture;
    int shelf_x = 1, shelf_y = 1, shelf_height = 0;
};

String Lower(String s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

String NormaliseFamily(const String& family) {
    String f = detail::Trim(family);
    if (f.size() >= 2 && (f.front() == '"' || f.front() == '\'') && f.back() == f.front()) f = f.substr(1, f.size() - 2);
    return Lower(detail::Trim(f));
}

}  // namespace

struct FontEngineFreeType::Impl {
    FT_Library library = nullptr;
    std::vector<Face> faces;
    std::vector<UniquePtr<Instance>> instances;  // handle = index + 1
    std::map<std::pair<int, int>, FontFaceHandle> instance_by_key;
    std::vector<Page> pages;

    Impl() {
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            Log::Message(Log::LT_ERROR, "FreeType could not be initialised");
        }
    }
    ~Impl() {
        instances.clear();
        for (Face& f : faces) FT_Done_Face(f.ft);
        if (library) FT_Done_FreeType(library);
    }

    Instance* Get(FontFaceHandle handle) {
        if (handle == 0 || handle > instances.size()) return nullptr;
        return instances[handle - 1].get();
    }

    FT_Size SizeFor(Instance& inst, int face) {
        auto it = inst.sizes.find(face);
        if (it != inst.sizes.end()) return it->second;
        FT_Size size = nullptr;
        FT_Face ft = faces[static_cast<size_t>(face)].ft;
        if (FT_New_Size(ft, &size) != 0) return nullptr;
        FT_Activate_Size(size);
        if (FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(inst.pixel_size)) != 0) {
            FT_Done_Size(size);
            return nullptr;
        }
        inst.sizes[face] = size;
        return size;
    }

    int FaceForCharacter(Instance& inst, char32_t c, uint32_t& index) {
        index = FT_Get_Char_Index(faces[static_cast<size_t>(inst.face)].ft, c);
        if (index) return inst.face;
        for (size_t i = 0; i < faces.size(); ++i) {
            if (!faces[i].fallback || static_cast<int>(i) == inst.face) continue;
            index = FT_Get_Char_Index(faces[i].ft, c);
            if (index) return static_cast<int>(i);
        }
        index = 0;  // the primary face's missing-glyph box
        return inst.face;
    }

    const Glyph& GetGlyph(Instance& inst, char32_t c) {
        auto it = inst.glyphs.find(c);
        if (it != inst.glyphs.end()) return it->second;
        Glyph g;
        uint32_t index = 0;
        int face = FaceForCharacter(inst, c, index);
        g.face = face;
        g.index = index;
        FT_Size size = SizeFor(inst, face);
        FT_Face ft = faces[static_cast<size_t>(face)].ft;
        if (size) {
            FT_Activate_Size(size);
            if (FT_Load_Glyph(ft, index, FT_LOAD_TARGET_LIGHT) == 0) {
                // The unhinted advance: hinted advances are rounded to whole pixels, and
                // the rounding adds up along a line.
                g.advance = static_cast<float>(ft->glyph->linearHoriAdvance) / 65536.0f;
                if (FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) == 0)
                    Store(g, ft->glyph->bitmap, ft->glyph->bitmap_left, ft->glyph->bitmap_top);
            }
        }
        return inst.glyphs.emplace(c, g).first->second;
    }

    // Copies a rendered bitmap into a glyph page.
    void Store(Glyph& g, const FT_Bitmap& bitmap, int left, int top) {
        int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
        if (w <= 0 || h <= 0) return;
        g.left = left;
        g.top = top;
        g.width = w;
        g.height = h;
        Page* page = pages.empty() ? nullptr : &pages.back();
        if (page) {
            Vector2i dims = page->texture->GetDimensions();
            if (page->shelf_x + w + 1 > dims.x) {
                page->shelf_x = 1;
                page->shelf_y += page->shelf_height + 1;
                page->shelf_height = 0;
            }
            if (page->shelf_y + h + 1 > dims.y || w + 2 > dims.x) page = nullptr;
        }
        if (!page) {
            Vector2i dims{std::max(kPageSize, w + 2), std::max(kPageSize, h + 2)};
            // Transparent white, so that filtering at glyph edges never darkens the colour.
            std::vector<byte> pixels(size_t(dims.x) * size_t(dims.y) * 4);
            const byte clear[4] = {255, 255, 255, 0};
            std::memcpy(pixels.data(), clear, 4);
            for (size_t filled = 4; filled < pixels.size(); filled *= 2)
                std::memcpy(pixels.data() + filled, pixels.data(), std::min(filled, pixels.size() - filled));
            Page p;
            p.texture = std::make_unique<GeneratedTexture>();
            p.texture->Set(std::move(pixels), dims);
            pages.push_back(std::move(p));
            page = &pages.back();
        }
        g.page = static_cast<int>(pages.size() - 1);
        g.x = page->shelf_x;
        g.y = page->shelf_y;
        page->shelf_x += w + 1;
        page->shelf_height = std::max(page->shelf_height, h);
        byte* out = page->texture->GetMutablePixels();
        int stride = page->texture->GetDimensions().x;
        for (int y = 0; y < h; ++y) {
            const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
            byte* dst = out + (size_t(g.y + y) * size_t(stride) + size_t(g.x)) * 4;
            for (int x = 0; x < w; ++x, dst += 4) {
                switch (bitmap.pixel_mode) {
                case FT_PIXEL_MODE_GRAY: dst[3] = row[x]; break;
                case FT_PIXEL_MODE_MONO: dst[3] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0; break;
                case FT_PIXEL_MODE_BGRA:  // premultiplied colour glyphs
                    dst[3] = row[x * 4 + 3];
                    if (dst[3]) {
                        dst[0] = static_cast<byte>(std::min(255, row[x * 4 + 2] * 255 / dst[3]));
                        dst[1] = static_cast<byte>(std::min(255, row[x * 4 + 1] * 255 / dst[3]));
                        dst[2] = static_cast<byte>(std::min(255, row[x * 4 + 0] * 255 / dst[3]));
                    }
                    break;
                default: break;
                }
            }
        }
        page->texture->MarkChanged();
    }

    float Kerning(Instance& inst, const Glyph& a, const Glyph& b) {
        if (a.face != b.face || a.face < 0) return 0;
        uint64_t key = (uint64_t(a.index) << 32) | b.index;
        auto it = inst.kerning.find(key);
        if (it != inst.kerning.end()) return it->second;
        Face& face = faces[static_cast<size_t>(a.face)];
        if (!face.kerning_loaded) {
            face.kerning_loaded = true;
            face.has_gpos = face.gpos.Load(face.ft);
        }
        float units = 0;
        if (face.has_gpos) {
            if (a.index <= 0xFFFF && b.index <= 0xFFFF) units = float(face.gpos.Get(uint16_t(a.index), uint16_t(b.index)));
        } else if (FT_HAS_KERNING(face.ft)) {
            FT_Vector delta{};
            if (FT_Get_Kerning(face.ft, a.index, b.index, FT_KERNING_UNSCALED, &delta) == 0) units = float(delta.x);
        }
        float value = face.ft->units_per_EM ? units * float(inst.pixel_size) / float(face.ft->units_per_EM) : 0;
        inst.kerning.emplace(key, value);
        return value;
    }
};

FontEngineFreeType::FontEngineFreeType() : impl_(std::make_unique<Impl>()) {}
FontEngineFreeType::~FontEngineFreeType() = default;

bool FontEngineFreeType::LoadFontFace(const String& file_name, bool fallback_face, Style::FontWeight weight) {
    if (!impl_->library) return false;
    FT_Face first = nullptr;
    if (FT_New_Face(impl_->library, file_name.c_str(), 0, &first) != 0) {
        Log::Message(Log::LT_ERROR, "Failed to load font face from '%s'", file_name.c_str());
        return false;
    }
    FT_Long count = first->num_faces;
    int added = 0;
    for (FT_Long i = 0; i < count; ++i) {
        FT_Face ft = first;
        if (i > 0 && FT_New_Face(impl_->library, file_name.c_str(), i, &ft) != 0) continue;
        if (!FT_IS_SCALABLE(ft)) {
            Log::Message(Log::LT_ERROR, "Font face %ld of '%s' is not scalable", static_cast<long>(i), file_name.c_str());
            FT_Done_Face(ft);
            continue;
        }
        FT_Select_Charmap(ft, FT_ENCODING_UNICODE);
        Face face;
        face.ft = ft;
        face.family = ft->family_name ? ft->family_name : file_name;
        face.key = NormaliseFamily(face.family);
        face.style = (ft->style_flags & FT_STYLE_FLAG_ITALIC) ? Style::FontStyle::Italic : Style::FontStyle::Normal;
        face.fallback = fallback_face;
        if (weight != Style::FontWeight::Auto) {
            face.weight = static_cast<int>(weight);
        } else if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2)); os2 && os2->usWeightClass) {
            face.weight = std::clamp<int>(os2->usWeightClass, 1, 1000);
        } else {
            face.weight = (ft->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
        }
        impl_->faces.push_back(std::move(face));
        ++added;
    }
    return added > 0;
}

FontFaceHandle FontEngineFreeType::GetFontFaceHandle(const String& family, Style::FontStyle style, Style::FontWeight weight,
                                                     float size) {
    auto& faces = impl_->faces;
    if (faces.empty()) return 0;
    String key = NormaliseFamily(family);
    bool known = std::any_of(faces.begin(), faces.end(), [&](const Face& f) { return f.key == key; });
    if (!known) {
        // An unknown or empty family takes the first family loaded as an ordinary face.
        auto it = std::find_if(faces.begin(), faces.end(), [](const Face& f) { return !f.fallback; });
        key = (it != faces.end() ? *it : faces.front()).key;
    }
    int want = weight == Style::FontWeight::Auto ? 400 : static_cast<int>(weight);
    int best = -1;
    long best_score = 0;
    for (size_t i = 0; i < faces.size(); ++i) {
        const Face& f = faces[i];
        if (f.key != key) continue;
        // Style first, then the nearest weight; between two equally near weights the
        // heavier wins for bold requests and the lighter otherwise.
        long score = (f.style == style ? 0 : 100000) + 4L * std::abs(f.weight - want);
        if (f.weight != want) score += (want > 500) == (f.weight < want) ? 1 : 0;
        if (best < 0 || score < best_score) {
            best = static_cast<int>(i);
            best_score = score;
        }
    }
    // Glyph bitmaps grow with the square of the size: sizes beyond any screen are capped.
    float clamped = size >= 1.0f ? std::min(size, float(kMaxPixelSize)) : 1.0f;  // NaN too
    int pixels = static_cast<int>(std::lround(clamped));
    auto [it, inserted] = impl_->instance_by_key.try_emplace({best, pixels}, 0);
    if (!inserted) return it->second;
    auto inst = std::make_unique<Instance>();
    inst->face = best;
    inst->pixel_size = pixels;
    FT_Size ft_size = impl_->SizeFor(*inst, best);
    if (ft_size) {
        const FT_Size_Metrics& m = ft_size->metrics;
        inst->metrics.size = static_cast<float>(pixels);
        inst->metrics.ascent = static_cast<float>(m.ascender) / 64.0f;
        inst->metrics.descent = -static_cast<float>(m.descender) / 64.0f;
        inst->metrics.line_height = static_cast<float>(m.height) / 64.0f;
        FT_Face ft = faces[static_cast<size_t>(best)].ft;
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        if (os2 && os2->version >= 2 && os2->sxHeight && ft->units_per_EM)
            inst->metrics.x_height = float(os2->sxHeight) * float(pixels) / float(ft->units_per_EM);
        else inst->metrics.x_height = 0.5f * float(pixels);
    }
    impl_->instances.push_back(std::move(inst));
    it->second = impl_->instances.size();
    return it->second;
}

FontMetrics FontEngineFreeType::GetMetrics(FontFaceHandle handle) {
    Instance* inst = impl_->Get(handle);
    return inst ? inst->metrics : FontMetrics{};
}

float FontEngineFreeType::GetStringWidth(FontFaceHandle handle, std::string_view text, float letter_spacing) {
    Instance* inst = impl_->Get(handle);
    if (!inst) return 0;
    float width = 0;
    const Glyph* previous = nullptr;
    for (Utf8Iterator it(text); !it.Done();) {
        const Glyph& g = impl_->GetGlyph(*inst, it.Next());
        if (previous) width += impl_->Kerning(*inst, *previous, g);
        width += g.advance + letter_spacing;
        previous = &g;
    }
    return width;
}

void FontEngineFreeType::GenerateString(FontFaceHandle handle, std::string_view text, Vector2f position, Colourb colour,
                                        float letter_spacing, std::vector<TexturedMesh>& meshes) {
    Instance* inst = impl_->Get(handle);
    if (!inst) return;
    float pen = position.x;
    float baseline = std::round(position.y);
    const Glyph* previous = nullptr;
    for (Utf8Iterator it(text); !it.Done();) {
        // Pages may grow while the string is generated: glyphs are looked up first.
        const Glyph& g = impl_->GetGlyph(*inst, it.Next());
        if (previous) pen += impl_->Kerning(*inst, *previous, g);
        previous = &g;
        if (g.page >= 0) {
            const GeneratedTexture* texture = impl_->pages[static_cast<size_t>(g.page)].texture.get();
            TexturedMesh* mesh = nullptr;
            for (auto& m : meshes)
                if (m.texture == texture) mesh = &m;
            if (!mesh) {
                meshes.push_back({texture, {}, {}});
                mesh = &meshes.back();
            }
            Vector2i dims = texture->GetDimensions();
            float x0 = std::round(pen) + float(g.left), y0 = baseline - float(g.top);
            float x1 = x0 + float(g.width), y1 = y0 + float(g.height);
            float u0 = float(g.x) / float(dims.x), v0 = float(g.y) / float(dims.y);
            float u1 = float(g.x + g.width) / float(dims.x), v1 = float(g.y + g.height) / float(dims.y);
            int base = static_cast<int>(mesh->vertices.size());
            mesh->vertices.push_back({{x0, y0}, colour, {u0, v0}});
            mesh->vertices.push_back({{x1, y0}, colour, {u1, v0}});
            mesh->vertices.push_back({{x1, y1}, colour, {u1, v1}});
            mesh->vertices.push_back({{x0, y1}, colour, {u0, v1}});
            for (int i : {0, 1, 2, 0, 2, 3}) mesh->indices.push_back(base + i);
        }
        pen += g.advance + letter_spacing;
    }
}

std::vector<FontEngineFreeType::FaceInfo> FontEngineFreeType::GetFaces() const {
    std::vector<FaceInfo> out;
    for (const Face& f : impl_->faces) out.push_back({f.family, f.style, f.weight, f.fallback});
    return out;
}

float FontEngineFreeType::GetKerning(FontFaceHandle handle, char32_t left, char32_t right) {
    Instance* inst = impl_->Get(handle);
    if (!inst) return 0;
    const Glyph& a = impl_->GetGlyph(*inst, left);
    const Glyph& b = impl_->GetGlyph(*inst, right);
    return impl_->Kerning(*inst, a, b);
}

int FontEngineFreeType::GetNumGlyphPages() const { return static_cast<int>(impl_->pages.size()); }

void FontEngineFreeType::ReleaseGlyphs() {
    for (auto& inst : impl_->instances) inst->glyphs.clear();
    impl_->pages.clear();
    detail::BumpGlyphGeneration();
}

}  // namespace Rml
