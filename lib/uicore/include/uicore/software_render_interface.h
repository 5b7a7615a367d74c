// A render interface that rasterises the classic calls into an RGBA8 image on the
// CPU, the way the GPU interface draws them: triangles sampled at pixel centres with
// a top-left fill rule, texture colour (linear filtering, clamped) times vertex colour,
// blended "source over" (colour by source alpha, alpha by one minus source alpha),
// scissor rectangles in pixels and a 2D transform. For tests and tools.
#pragma once

#include <map>

#include "uicore/image_loading.h"
#include "uicore/interfaces.h"

namespace Rml {

class SoftwareRenderInterface : public RenderInterface {
public:
    explicit SoftwareRenderInterface(Vector2i dimensions);

    void RenderGeometry(Vertex* vertices, int num_vertices, int* indices, int num_indices, TextureHandle texture,
                        const Vector2f& translation) override;
    void EnableScissorRegion(bool enable) override { scissor_enabled_ = enable; }
    void SetScissorRegion(int x, int y, int width, int height) override;
    // Reads the file as an image (PNG and the other formats stb_image reads).
    bool LoadTexture(TextureHandle& texture_handle, Vector2i& texture_dimensions, const String& source) override;
    bool GenerateTexture(TextureHandle& texture_handle, const byte* source, const Vector2i& source_dimensions) override;
    void ReleaseTexture(TextureHandle texture) override;
    void SetTransform(const Matrix4f* transform) override;

    // Fills the whole target (scissor and transform are not involved).
    void Clear(Colourb colour = Colourb(0, 0, 0, 0));
    const Image& GetImage() const { return target_; }
    Colourb GetPixel(int x, int y) const;
    // Textures alive, and the calls seen (for tests).
    size_t GetNumTextures() const { return textures_.size(); }
    int GetNumGeometryCalls() const { return geometry_calls_; }
    bool IsScissorEnabled() const { return scissor_enabled_; }

private:
    Image target_;
    std::map<TextureHandle, Image> textures_;
    TextureHandle next_handle_ = 1;
    bool scissor_enabled_ = false;
    int scissor_[4] = {0, 0, 0, 0};  // x0, y0, x1, y1
    Matrix4f transform_;
    bool has_transform_ = false;
    int geometry_calls_ = 0;
};

}  // namespace Rml
