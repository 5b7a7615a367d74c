// Internals shared by painting, textures, fonts and replaced elements (not installed).
#pragma once

#include <algorithm>

#include "internal.h"
#include "uicore/factory.h"
#include "uicore/texture.h"

namespace Rml {

namespace detail {

// A layout length or position as whole pixels. Lengths come from style sheets
// and can be anything a float holds: huge and non-finite values are clamped to
// a range far beyond any screen, in which sums and differences of two pixel
// values still fit an int.
inline int ToPixel(float v) {
    constexpr float kLimit = float(1 << 28);
    if (!(v == v)) return 0;  // NaN
    return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

// The texture for an image source, loaded through the render interface on first
// use; false (handle 0) when it could not be loaded.
bool GetFileTexture(RenderInterface* ri, const String& source, TextureHandle& handle, Vector2i& dimensions);
// The render interface's texture for generated pixels, uploaded again when they changed.
TextureHandle GetGeneratedTexture(RenderInterface* ri, const GeneratedTexture& texture);
// Releases the textures that were replaced or dropped since the last frame.
void BeginTextureFrame(RenderInterface* ri);
// Releases every texture held in `ri` (it is being replaced).
void ForgetRenderInterface(RenderInterface* ri);
void ShutdownTextures();
void ShutdownFonts();

// Paints the shown documents of a context; false without a render interface.
bool RenderContext(Context* context);
// Drops the geometry kept between frames for a context that is going away.
void ForgetPaintCache(const Context* context);

// The element instancers of the picture tags ("img", "svg"); null for other tags.
ElementInstancer* PictureInstancer(const String& tag);

// The full path of a source named by an element, relative to its document.
String ResolveSource(const Element* element, const String& source);

}  // namespace detail

// Elements that show a picture over their content box (img, svg).
class ReplacedElement : public Element {
public:
    using Element::Element;
    // The texture to draw over a content box of `size` pixels; 0 draws nothing.
    virtual TextureHandle GetPaintTexture(RenderInterface* ri, Vector2i size) = 0;
};

}  // namespace Rml
