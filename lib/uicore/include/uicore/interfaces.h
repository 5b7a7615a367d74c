// The seams between the UI core and its host: the system interface (time, cursor,
// clipboard, log), the render interface that painting draws through, plug-ins and
// the log.
#pragma once

#include "uicore/transform.h"

namespace Rml {

namespace Log {
enum Type { LT_ALWAYS = 0, LT_ERROR, LT_ASSERT, LT_WARNING, LT_INFO, LT_DEBUG, LT_MAX };
// Sends a message to the system interface (or standard error when there is none).
void Message(Type type, const char* format, ...) __attribute__((format(printf, 2, 3)));
}  // namespace Log

class SystemInterface {
public:
    virtual ~SystemInterface() = default;
    // Seconds since the first call (monotonic).
    virtual double GetElapsedTime();
    virtual int TranslateString(String& translated, const String& input);
    virtual void JoinPath(String& translated_path, const String& document_path, const String& path);
    // Returns true to continue; false asks the caller to stop (assertions).
    virtual bool LogMessage(Log::Type type, const String& message);
    virtual void SetMouseCursor(const String& cursor_name) {}
    virtual void SetClipboardText(const String& text) { clipboard_ = text; }
    virtual void GetClipboardText(String& text) { text = clipboard_; }
    virtual void ActivateKeyboard(Vector2f caret_position, float line_height) {}
    virtual void DeactivateKeyboard() {}

private:
    String clipboard_;
    double start_ = -1;
};

using TextureHandle = uintptr_t;
using CompiledGeometryHandle = uintptr_t;

struct Vertex {
    Vector2f position;
    Colourb colour;
    Vector2f tex_coord;
};

// The classic render interface: geometry arrives as vertex and index arrays.
class RenderInterface {
public:
    virtual ~RenderInterface() = default;
    virtual void RenderGeometry(Vertex* vertices, int num_vertices, int* indices, int num_indices, TextureHandle texture,
                                const Vector2f& translation) = 0;
    virtual CompiledGeometryHandle CompileGeometry(Vertex*, int, int*, int, TextureHandle) { return 0; }
    virtual void RenderCompiledGeometry(CompiledGeometryHandle, const Vector2f&) {}
    virtual void ReleaseCompiledGeometry(CompiledGeometryHandle) {}
    virtual void EnableScissorRegion(bool enable) = 0;
    virtual void SetScissorRegion(int x, int y, int width, int height) = 0;
    virtual bool LoadTexture(TextureHandle& texture_handle, Vector2i& texture_dimensions, const String& source) = 0;
    virtual bool GenerateTexture(TextureHandle& texture_handle, const byte* source, const Vector2i& source_dimensions) = 0;
    virtual void ReleaseTexture(TextureHandle texture) = 0;
    // Null resets to the identity.
    virtual void SetTransform(const Matrix4f* transform) = 0;
};

// The base that RmlUi offers applications with a classic render interface. Ours is
// the classic interface already, so the adapted interface is the object itself.
class RenderInterfaceCompatibility : public RenderInterface {
public:
    RenderInterfaceCompatibility() = default;
    RenderInterfaceCompatibility(const RenderInterfaceCompatibility&) = delete;
    RenderInterfaceCompatibility& operator=(const RenderInterfaceCompatibility&) = delete;
    RenderInterface* GetAdaptedInterface() { return this; }
};

// A render interface that draws nothing: for tests and headless use.
class NullRenderInterface : public RenderInterface {
public:
    void RenderGeometry(Vertex*, int, int*, int num_indices, TextureHandle, const Vector2f&) override {
        ++geometry_calls;
        indices_rendered += num_indices;
    }
    void EnableScissorRegion(bool) override {}
    void SetScissorRegion(int, int, int, int) override {}
    bool LoadTexture(TextureHandle& handle, Vector2i& dimensions, const String&) override {
        handle = ++last_handle;
        dimensions = {1, 1};
        return true;
    }
    bool GenerateTexture(TextureHandle& handle, const byte*, const Vector2i&) override {
        handle = ++last_handle;
        return true;
    }
    void ReleaseTexture(TextureHandle) override {}
    void SetTransform(const Matrix4f*) override {}

    int geometry_calls = 0;
    long indices_rendered = 0;
    TextureHandle last_handle = 1;
};

// Hooks into the life of the core, its contexts, documents and elements.
class Plugin {
public:
    enum EventClasses {
        EVT_BASIC = 1 << 0,
        EVT_DOCUMENT = 1 << 1,
        EVT_ELEMENT = 1 << 2,
        EVT_ALL = EVT_BASIC | EVT_DOCUMENT | EVT_ELEMENT
    };
    virtual ~Plugin() = default;
    virtual int GetEventClasses() { return EVT_ALL; }
    virtual void OnInitialise() {}
    virtual void OnShutdown() {}
    virtual void OnContextCreate(Context* context) {}
    virtual void OnContextDestroy(Context* context) {}
    virtual void OnDocumentOpen(Context* context, const String& document_path) {}
    // Called for every new document, before its content is used.
    virtual void OnDocumentLoad(ElementDocument* document) {}
    virtual void OnDocumentUnload(ElementDocument* document) {}
    virtual void OnElementCreate(Element* element) {}
    virtual void OnElementDestroy(Element* element) {}
};

}  // namespace Rml
