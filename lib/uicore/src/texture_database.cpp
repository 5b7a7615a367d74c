// The textures the UI core holds in each render interface: images loaded by source
// name, shared by every element that shows them, and textures generated from the
// core's own pixels (glyph pages, rasterised icons), uploaded again after changes.
#include <atomic>
#include <map>

#include "internal.h"
#include "painting.h"

namespace Rml {

namespace {

struct FileTexture {
    TextureHandle handle = 0;
    Vector2i dimensions;
    bool loaded = false;
};

struct GeneratedEntry {
    TextureHandle handle = 0;
    uint32_t revision = 0;
};

struct Cache {
    std::unordered_map<String, FileTexture> files;
    std::unordered_map<uint64_t, GeneratedEntry> generated;
    // Replaced or released generated textures: draws recorded earlier in the frame
    // may still use them, so they go at the start of the next frame.
    std::vector<TextureHandle> retired;
};

// Never destroyed: generated textures owned by statics may go after it at exit.
std::map<RenderInterface*, Cache>& Caches() {
    static auto* caches = new std::map<RenderInterface*, Cache>();
    return *caches;
}

std::atomic<uint64_t> next_generated_id{1};

void DirtyAllLayouts() {
    for (int c = 0; c < GetNumContexts(); ++c) {
        Context* context = GetContext(c);
        for (int d = 0; d < context->GetNumDocuments(); ++d) context->GetDocument(d)->DirtyLayout();
    }
}

void ReleaseCache(RenderInterface* ri, Cache& cache) {
    for (auto& [source, file] : cache.files)
        if (file.handle) ri->ReleaseTexture(file.handle);
    for (auto& [id, entry] : cache.generated)
        if (entry.handle) ri->ReleaseTexture(entry.handle);
    for (TextureHandle h : cache.retired) ri->ReleaseTexture(h);
    cache = Cache();
}

}  // namespace

GeneratedTexture::GeneratedTexture() : id_(next_generated_id++) {}

GeneratedTexture::~GeneratedTexture() {
    for (auto& [ri, cache] : Caches()) {
        auto it = cache.generated.find(id_);
        if (it == cache.generated.end()) continue;
        if (it->second.handle) cache.retired.push_back(it->second.handle);
        cache.generated.erase(it);
    }
}

void GeneratedTexture::Set(std::vector<byte> pixels, Vector2i dimensions) {
    pixels_ = std::move(pixels);
    dimensions_ = dimensions;
    ++revision_;
}

bool ReleaseTexture(const String& source, RenderInterface* render_interface) {
    bool released = false;
    for (auto& [ri, cache] : Caches()) {
        if (render_interface && ri != render_interface) continue;
        auto it = cache.files.find(source);
        if (it == cache.files.end()) continue;
        if (it->second.handle) ri->ReleaseTexture(it->second.handle);
        released = released || it->second.loaded;
        cache.files.erase(it);
    }
    // An element showing it may get a picture of another size when it loads again.
    if (released) DirtyAllLayouts();
    return released;
}

void ReleaseTextures(RenderInterface* render_interface) {
    auto& caches = Caches();
    for (auto it = caches.begin(); it != caches.end();) {
        if (render_interface && it->first != render_interface) {
            ++it;
            continue;
        }
        ReleaseCache(it->first, it->second);
        it = caches.erase(it);
    }
    DirtyAllLayouts();
}

namespace detail {

bool GetFileTexture(RenderInterface* ri, const String& source, TextureHandle& handle, Vector2i& dimensions) {
    handle = 0;
    dimensions = {};
    if (!ri || source.empty()) return false;
    Cache& cache = Caches()[ri];
    auto [it, inserted] = cache.files.try_emplace(source);
    FileTexture& file = it->second;
    if (inserted) {
        TextureHandle h = 0;
        Vector2i dims;
        file.loaded = ri->LoadTexture(h, dims, source);
        if (file.loaded) {
            file.handle = h;
            file.dimensions = dims;
        } else {
            // Remembered, so that a missing picture is reported once and not retried every frame.
            Log::Message(Log::LT_WARNING, "Could not load the image '%s'", source.c_str());
        }
    }
    handle = file.handle;
    dimensions = file.dimensions;
    return file.loaded;
}

TextureHandle GetGeneratedTexture(RenderInterface* ri, const GeneratedTexture& texture) {
    if (!ri) return 0;
    Vector2i dims = texture.GetDimensions();
    if (dims.x <= 0 || dims.y <= 0) return 0;
    Cache& cache = Caches()[ri];
    GeneratedEntry& entry = cache.generated[texture.GetId()];
    if (entry.handle && entry.revision == texture.GetRevision()) return entry.handle;
    if (entry.handle) cache.retired.push_back(entry.handle);
    entry.handle = 0;
    TextureHandle h = 0;
    if (ri->GenerateTexture(h, texture.GetPixels().data(), dims)) entry.handle = h;
    entry.revision = texture.GetRevision();
    return entry.handle;
}

void BeginTextureFrame(RenderInterface* ri) {
    auto it = Caches().find(ri);
    if (it == Caches().end()) return;
    for (TextureHandle h : it->second.retired) ri->ReleaseTexture(h);
    it->second.retired.clear();
}

void ForgetRenderInterface(RenderInterface* ri) {
    auto it = Caches().find(ri);
    if (it == Caches().end()) return;
    ReleaseCache(ri, it->second);
    Caches().erase(it);
}

void ShutdownTextures() {
    for (auto& [ri, cache] : Caches()) ReleaseCache(ri, cache);
    Caches().clear();
}

}  // namespace detail

}  // namespace Rml
