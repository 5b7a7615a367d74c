// Raster images through stb_image, PNG output through stb_image_write, SVG
// documents through librsvg and cairo.
#include "uicore/image_loading.h"

#include <librsvg/rsvg.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace Rml {

bool DecodeImage(const byte* data, size_t size, Image& out, String* error) {
    int w = 0, h = 0, channels = 0;
    if (size > size_t(INT32_MAX)) {
        if (error) *error = "image too large";
        return false;
    }
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
    if (!pixels) {
        if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "unknown image format";
        return false;
    }
    out.dimensions = {w, h};
    out.pixels.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    return true;
}

namespace {

// Only regular files are opened: a folder cannot be read, a pipe would wait for a
// writer and a device may never end. Larger pictures than this are refused.
constexpr std::uintmax_t kMaxPictureFileSize = std::uintmax_t{256} << 20;

bool IsReadablePicture(const String& path, String* error) {
    std::error_code ec;
    const std::filesystem::path file(path);
    if (!std::filesystem::is_regular_file(file, ec)) {
        if (error) *error = "not a file";
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxPictureFileSize) {
        if (error) *error = ec ? "cannot read the file size" : "file too large";
        return false;
    }
    return true;
}

}  // namespace

bool LoadImageFile(const String& path, Image& out, String* error) {
    if (!IsReadablePicture(path, error)) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error) *error = "cannot open the file";
        return false;
    }
    std::vector<byte> bytes;
    try {
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        // A read error surfaces from the stream buffer as an exception.
        if (error) *error = "cannot read the file";
        return false;
    }
    if (bytes.size() > kMaxPictureFileSize) {
        if (error) *error = "file too large";
        return false;
    }
    return DecodeImage(bytes.data(), bytes.size(), out, error);
}

bool SavePng(const String& path, const Image& image) {
    if (image.dimensions.x <= 0 || image.dimensions.y <= 0) return false;
    return stbi_write_png(path.c_str(), image.dimensions.x, image.dimensions.y, 4, image.pixels.data(),
                          image.dimensions.x * 4) != 0;
}

namespace {
RsvgHandle* Handle(void* h) { return static_cast<RsvgHandle*>(h); }
String TakeError(GError* e) {
    String message = e && e->message ? e->message : "unknown error";
    if (e) g_error_free(e);
    return message;
}
}  // namespace

UniquePtr<SvgDocument> SvgDocument::FromHandle(void* h, String* error) {
    RsvgHandle* handle = Handle(h);
    UniquePtr<SvgDocument> doc(new SvgDocument());
    doc->handle_ = handle;
    gdouble w = 0, hgt = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &hgt)) {
        doc->size_ = {static_cast<float>(w), static_cast<float>(hgt)};
    } else {
        gboolean has_w = false, has_h = false, has_viewbox = false;
        RsvgLength lw{}, lh{};
        RsvgRectangle viewbox{};
        rsvg_handle_get_intrinsic_dimensions(handle, &has_w, &lw, &has_h, &lh, &has_viewbox, &viewbox);
        if (has_viewbox) doc->size_ = {static_cast<float>(viewbox.width), static_cast<float>(viewbox.height)};
    }
    (void)error;
    return doc;
}

UniquePtr<SvgDocument> SvgDocument::Load(const String& path, String* error) {
    if (!IsReadablePicture(path, error)) return nullptr;
    GError* e = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &e);
    if (!handle) {
        String message = TakeError(e);
        if (error) *error = message;
        return nullptr;
    }
    return FromHandle(handle, error);
}

UniquePtr<SvgDocument> SvgDocument::Parse(const String& text, String* error) {
    GError* e = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &e);
    if (!handle) {
        String message = TakeError(e);
        if (error) *error = message;
        return nullptr;
    }
    return FromHandle(handle, error);
}

SvgDocument::~SvgDocument() {
    if (handle_) g_object_unref(Handle(handle_));
}

bool SvgDocument::Render(Vector2i size, Colourb current_colour, Image& out) const {
    if (size.x <= 0 || size.y <= 0 || size.x > 8192 || size.y > 8192) return false;
    RsvgHandle* handle = Handle(handle_);
    char css[96];
    int n = std::snprintf(css, sizeof(css), "svg { color: rgba(%d,%d,%d,%.4f); }", current_colour.red, current_colour.green,
                          current_colour.blue, current_colour.alpha / 255.0);
    if (!rsvg_handle_set_stylesheet(handle, reinterpret_cast<const guint8*>(css), static_cast<gsize>(n), nullptr))
        return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.x, size.y);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, static_cast<double>(size.x), static_cast<double>(size.y)};
    GError* e = nullptr;
    bool ok = rsvg_handle_render_document(handle, cr, &viewport, &e);
    if (e) g_error_free(e);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (ok) {
        // Cairo keeps premultiplied native-endian ARGB words.
        const unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        out.dimensions = size;
        out.pixels.resize(size_t(size.x) * size_t(size.y) * 4);
        byte* dst = out.pixels.data();
        for (int y = 0; y < size.y; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
            for (int x = 0; x < size.x; ++x, dst += 4) {
                uint32_t p = row[x];
                uint32_t a = p >> 24;
                uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                if (a) {
                    r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
                    g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
                    b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
                }
                dst[0] = static_cast<byte>(r);
                dst[1] = static_cast<byte>(g);
                dst[2] = static_cast<byte>(b);
                dst[3] = static_cast<byte>(a);
            }
        }
    }
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace Rml
