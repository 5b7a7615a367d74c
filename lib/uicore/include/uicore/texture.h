// Textures as painting sees them.
//
// Two kinds reach the render interface: images named by a source (loaded once per
// render interface with LoadTexture and shared by every element that shows them),
// and pixels the UI core makes itself (glyph pages, rasterised SVG icons), which
// are handed over with GenerateTexture when first drawn and again after they change.
#pragma once

#include "uicore/interfaces.h"

namespace Rml {

// RGBA8 pixels (not premultiplied) made by the UI core. Every change bumps the
// revision, so the next draw uploads the new pixels. Destroying it releases the
// textures made from it.
class GeneratedTexture {
public:
    GeneratedTexture();
    ~GeneratedTexture();
    GeneratedTexture(const GeneratedTexture&) = delete;
    GeneratedTexture& operator=(const GeneratedTexture&) = delete;

    uint64_t GetId() const { return id_; }
    uint32_t GetRevision() const { return revision_; }
    Vector2i GetDimensions() const { return dimensions_; }
    const std::vector<byte>& GetPixels() const { return pixels_; }

    // Replaces the pixels (width * height * 4 bytes).
    void Set(std::vector<byte> pixels, Vector2i dimensions);
    // Writable pixels; call MarkChanged after writing.
    byte* GetMutablePixels() { return pixels_.data(); }
    void MarkChanged() { ++revision_; }

private:
    uint64_t id_;
    uint32_t revision_ = 0;
    Vector2i dimensions_;
    std::vector<byte> pixels_;
};

// Triangles that share one texture: a generated one, or none (texture null).
struct TexturedMesh {
    const GeneratedTexture* texture = nullptr;
    std::vector<Vertex> vertices;
    std::vector<int> indices;
};

// Releases the texture loaded under `source` from `render_interface`, or from every
// render interface when null; true when one was released. Elements that show it
// load it again when next drawn.
bool ReleaseTexture(const String& source, RenderInterface* render_interface = nullptr);
// Releases every texture the UI core holds.
void ReleaseTextures(RenderInterface* render_interface = nullptr);

}  // namespace Rml
