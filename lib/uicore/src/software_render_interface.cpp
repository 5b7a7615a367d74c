#include "uicore/software_render_interface.h"

#include <algorithm>
#include <cmath>

namespace Rml {

namespace {

struct Colour4 {
    float r, g, b, a;
};

Colour4 ToFloat(Colourb c) { return {c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f}; }

byte ToByte(float v) { return static_cast<byte>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Linear filtering with clamped coordinates, texel centres at half-integers.
Colour4 Sample(const Image& image, float u, float v) {
    int w = image.dimensions.x, h = image.dimensions.y;
    float x = u * float(w) - 0.5f, y = v * float(h) - 0.5f;
    float fx = std::floor(x), fy = std::floor(y);
    float tx = x - fx, ty = y - fy;
    // Clamped as floats first: coordinates far outside the picture (or NaN) never reach int.
    auto texel_index = [](float f, int size) { return f >= 0.0f ? int(std::min(f, float(size - 1))) : 0; };
    int x0 = texel_index(fx, w), x1 = texel_index(fx + 1.0f, w);
    int y0 = texel_index(fy, h), y1 = texel_index(fy + 1.0f, h);
    auto texel = [&](int tx_, int ty_, int c) {
        return image.pixels[(size_t(ty_) * size_t(w) + size_t(tx_)) * 4 + size_t(c)] / 255.0f;
    };
    float out[4];
    for (int c = 0; c < 4; ++c) {
        float top = texel(x0, y0, c) * (1 - tx) + texel(x1, y0, c) * tx;
        float bottom = texel(x0, y1, c) * (1 - tx) + texel(x1, y1, c) * tx;
        out[c] = top * (1 - ty) + bottom * ty;
    }
    return {out[0], out[1], out[2], out[3]};
}

float Edge(Vector2f a, Vector2f b, Vector2f c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

bool TopLeft(Vector2f a, Vector2f b) {
    float dx = b.x - a.x, dy = b.y - a.y;
    return (dy == 0 && dx > 0) || dy < 0;
}

}  // namespace

SoftwareRenderInterface::SoftwareRenderInterface(Vector2i dimensions) {
    target_.dimensions = {std::max(0, dimensions.x), std::max(0, dimensions.y)};
    target_.pixels.assign(size_t(target_.dimensions.x) * size_t(target_.dimensions.y) * 4, 0);
}

void SoftwareRenderInterface::Clear(Colourb colour) {
    for (size_t i = 0; i < target_.pixels.size(); i += 4) {
        target_.pixels[i] = colour.red;
        target_.pixels[i + 1] = colour.green;
        target_.pixels[i + 2] = colour.blue;
        target_.pixels[i + 3] = colour.alpha;
    }
}

Colourb SoftwareRenderInterface::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= target_.dimensions.x || y >= target_.dimensions.y) return Colourb(0, 0, 0, 0);
    const byte* p = &target_.pixels[(size_t(y) * size_t(target_.dimensions.x) + size_t(x)) * 4];
    return Colourb(p[0], p[1], p[2], p[3]);
}

void SoftwareRenderInterface::SetScissorRegion(int x, int y, int width, int height) {
    scissor_[0] = x;
    scissor_[1] = y;
    scissor_[2] = x + std::max(0, width);
    scissor_[3] = y + std::max(0, height);
}

void SoftwareRenderInterface::SetTransform(const Matrix4f* transform) {
    has_transform_ = transform != nullptr;
    transform_ = transform ? *transform : Matrix4f();
}

bool SoftwareRenderInterface::LoadTexture(TextureHandle& handle, Vector2i& dimensions, const String& source) {
    Image image;
    if (!LoadImageFile(source, image)) return false;
    handle = next_handle_++;
    dimensions = image.dimensions;
    textures_[handle] = std::move(image);
    return true;
}

bool SoftwareRenderInterface::GenerateTexture(TextureHandle& handle, const byte* source, const Vector2i& dimensions) {
    if (dimensions.x <= 0 || dimensions.y <= 0 || !source) return false;
    Image image;
    image.dimensions = dimensions;
    image.pixels.assign(source, source + size_t(dimensions.x) * size_t(dimensions.y) * 4);
    handle = next_handle_++;
    textures_[handle] = std::move(image);
    return true;
}

void SoftwareRenderInterface::ReleaseTexture(TextureHandle texture) { textures_.erase(texture); }

void SoftwareRenderInterface::RenderGeometry(Vertex* vertices, int num_vertices, int* indices, int num_indices,
                                             TextureHandle texture, const Vector2f& translation) {
    ++geometry_calls_;
    const Image* image = nullptr;
    if (texture) {
        auto it = textures_.find(texture);
        if (it == textures_.end()) return;  // a released or unknown texture draws nothing
        image = &it->second;
    }
    int clip[4] = {0, 0, target_.dimensions.x, target_.dimensions.y};
    if (scissor_enabled_) {
        clip[0] = std::max(clip[0], scissor_[0]);
        clip[1] = std::max(clip[1], scissor_[1]);
        clip[2] = std::min(clip[2], scissor_[2]);
        clip[3] = std::min(clip[3], scissor_[3]);
    }
    if (clip[0] >= clip[2] || clip[1] >= clip[3]) return;
    const int width = target_.dimensions.x;

    for (int t = 0; t + 2 < num_indices; t += 3) {
        const Vertex* v[3];
        Vector2f p[3];
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            int index = indices[t + k];
            if (index < 0 || index >= num_vertices) {
                valid = false;
                break;
            }
            v[k] = &vertices[index];
            Vector2f local = v[k]->position + translation;
            p[k] = has_transform_ ? transform_.TransformPoint(local) : local;
        }
        if (!valid) continue;
        float area = Edge(p[0], p[1], p[2]);
        if (!(std::fabs(area) > 1e-9f)) continue;
        if (area < 0) {
            std::swap(p[1], p[2]);
            std::swap(v[1], v[2]);
            area = -area;
        }
        float min_x = std::min({p[0].x, p[1].x, p[2].x}), max_x = std::max({p[0].x, p[1].x, p[2].x});
        float min_y = std::min({p[0].y, p[1].y, p[2].y}), max_y = std::max({p[0].y, p[1].y, p[2].y});
        if (!std::isfinite(min_x) || !std::isfinite(max_x) || !std::isfinite(min_y) || !std::isfinite(max_y)) continue;
        // Both ends clamped before the conversion: a triangle may lie wholly far off to either side.
        auto pixel = [](float f) { return int(std::clamp(f, -1e7f, 1e7f)); };
        int x0 = std::max(clip[0], pixel(std::floor(min_x - 0.5f)));
        int x1 = std::min(clip[2] - 1, pixel(std::ceil(max_x)));
        int y0 = std::max(clip[1], pixel(std::floor(min_y - 0.5f)));
        int y1 = std::min(clip[3] - 1, pixel(std::ceil(max_y)));
        bool tl[3] = {TopLeft(p[1], p[2]), TopLeft(p[2], p[0]), TopLeft(p[0], p[1])};
        Colour4 c[3] = {ToFloat(v[0]->colour), ToFloat(v[1]->colour), ToFloat(v[2]->colour)};
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                Vector2f centre{float(x) + 0.5f, float(y) + 0.5f};
                float w[3] = {Edge(p[1], p[2], centre), Edge(p[2], p[0], centre), Edge(p[0], p[1], centre)};
                bool inside = true;
                for (int k = 0; k < 3; ++k)
                    if (w[k] < 0 || (w[k] == 0 && !tl[k])) inside = false;
                if (!inside) continue;
                float l0 = w[0] / area, l1 = w[1] / area, l2 = w[2] / area;
                Colour4 src{c[0].r * l0 + c[1].r * l1 + c[2].r * l2, c[0].g * l0 + c[1].g * l1 + c[2].g * l2,
                            c[0].b * l0 + c[1].b * l1 + c[2].b * l2, c[0].a * l0 + c[1].a * l1 + c[2].a * l2};
                if (image) {
                    float u = v[0]->tex_coord.x * l0 + v[1]->tex_coord.x * l1 + v[2]->tex_coord.x * l2;
                    float tv = v[0]->tex_coord.y * l0 + v[1]->tex_coord.y * l1 + v[2]->tex_coord.y * l2;
                    Colour4 s = Sample(*image, u, tv);
                    src = {src.r * s.r, src.g * s.g, src.b * s.b, src.a * s.a};
                }
                byte* d = &target_.pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
                Colour4 dst = {d[0] / 255.0f, d[1] / 255.0f, d[2] / 255.0f, d[3] / 255.0f};
                float ia = 1 - src.a;
                d[0] = ToByte(src.r * src.a + dst.r * ia);
                d[1] = ToByte(src.g * src.a + dst.g * ia);
                d[2] = ToByte(src.b * src.a + dst.b * ia);
                d[3] = ToByte(src.a + dst.a * ia);
            }
        }
    }
}

}  // namespace Rml
