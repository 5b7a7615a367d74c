// Pictures for the UI: raster images decoded with stb_image (PNG and the other
// formats it reads), PNG writing, and SVG documents rasterised with librsvg.
#pragma once

#include "uicore/types.h"

namespace Rml {

// RGBA8 pixels, not premultiplied, rows top to bottom without padding.
struct Image {
    std::vector<byte> pixels;
    Vector2i dimensions;
};

// False with a reason in `error` when the bytes are not an image stb_image reads.
bool DecodeImage(const byte* data, size_t size, Image& out, String* error = nullptr);
bool LoadImageFile(const String& path, Image& out, String* error = nullptr);
bool SavePng(const String& path, const Image& image);

// One parsed SVG document.
class SvgDocument {
public:
    // Null with a reason in `error` when the file cannot be read or parsed.
    static UniquePtr<SvgDocument> Load(const String& path, String* error = nullptr);
    static UniquePtr<SvgDocument> Parse(const String& text, String* error = nullptr);
    ~SvgDocument();
    SvgDocument(const SvgDocument&) = delete;
    SvgDocument& operator=(const SvgDocument&) = delete;

    // The document's own size in pixels (from width and height, else the viewBox).
    Vector2f GetIntrinsicSize() const { return size_; }
    // Draws the document fitted into `size` pixels (aspect ratio kept, centred), with
    // `current_colour` as the CSS colour that "currentColor" paints take.
    bool Render(Vector2i size, Colourb current_colour, Image& out) const;

private:
    SvgDocument() = default;
    static UniquePtr<SvgDocument> FromHandle(void* handle, String* error);
    void* handle_ = nullptr;  // RsvgHandle
    Vector2f size_;
};

}  // namespace Rml
