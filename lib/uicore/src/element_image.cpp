// The picture elements: "img" shows an image file loaded through the render
// interface, "svg" an SVG document rasterised at the size of its content box with
// the element's text colour as "currentColor". Both are tinted by image-color.
#include "painting.h"
#include "uicore/factory.h"
#include "uicore/image_loading.h"

namespace Rml {

namespace {

class ElementImage : public ReplacedElement {
public:
    using ReplacedElement::ReplacedElement;

    bool GetIntrinsicDimensions(Vector2f& dimensions, float& ratio) override {
        TextureHandle handle = 0;
        Vector2i dims;
        detail::GetFileTexture(GetRenderInterface(), Source(), handle, dims);
        dimensions = {float(dims.x), float(dims.y)};
        ratio = dims.y > 0 ? float(dims.x) / float(dims.y) : 0.0f;
        return true;
    }

    TextureHandle GetPaintTexture(RenderInterface* ri, Vector2i) override {
        TextureHandle handle = 0;
        Vector2i dims;
        detail::GetFileTexture(ri, Source(), handle, dims);
        return handle;
    }

protected:
    void OnAttributeChange(const ElementAttributes& changed) override {
        Element::OnAttributeChange(changed);
        if (changed.count("src"))
            if (ElementDocument* doc = GetOwnerDocument()) doc->DirtyLayout();
    }

private:
    String Source() const { return detail::ResolveSource(this, GetAttribute<String>("src", String())); }
};

class ElementSvg : public ReplacedElement {
public:
    using ReplacedElement::ReplacedElement;

    bool GetIntrinsicDimensions(Vector2f& dimensions, float& ratio) override {
        SvgDocument* doc = Document();
        dimensions = doc ? doc->GetIntrinsicSize() : Vector2f();
        ratio = dimensions.y > 0 ? dimensions.x / dimensions.y : 0.0f;
        return true;
    }

    TextureHandle GetPaintTexture(RenderInterface* ri, Vector2i size) override {
        SvgDocument* doc = Document();
        if (!doc || size.x <= 0 || size.y <= 0) return 0;
        Colourb colour = GetComputedValues().color();
        if (!rendered_ || size != rendered_size_ || colour != rendered_colour_) {
            Image image;
            if (doc->Render(size, colour, image)) texture_.Set(std::move(image.pixels), image.dimensions);
            else texture_.Set({}, {0, 0});
            rendered_ = true;
            rendered_size_ = size;
            rendered_colour_ = colour;
        }
        return detail::GetGeneratedTexture(ri, texture_);
    }

protected:
    void OnAttributeChange(const ElementAttributes& changed) override {
        Element::OnAttributeChange(changed);
        if (changed.count("src"))
            if (ElementDocument* doc = GetOwnerDocument()) doc->DirtyLayout();
    }

private:
    SvgDocument* Document() {
        String source = detail::ResolveSource(this, GetAttribute<String>("src", String()));
        if (source != loaded_source_) {
            loaded_source_ = source;
            rendered_ = false;
            document_.reset();
            if (!source.empty()) {
                String error;
                document_ = SvgDocument::Load(source, &error);
                if (!document_)
                    Log::Message(Log::LT_WARNING, "Could not load the SVG image '%s': %s", source.c_str(), error.c_str());
            }
        }
        return document_.get();
    }

    UniquePtr<SvgDocument> document_;
    String loaded_source_;
    GeneratedTexture texture_;
    bool rendered_ = false;
    Vector2i rendered_size_;
    Colourb rendered_colour_;
};

ElementInstancerGeneric<ElementImage> image_instancer;
ElementInstancerGeneric<ElementSvg> svg_instancer;

}  // namespace

namespace detail {

ElementInstancer* PictureInstancer(const String& tag) {
    if (tag == "img") return &image_instancer;
    if (tag == "svg") return &svg_instancer;
    return nullptr;
}

String ResolveSource(const Element* element, const String& source) {
    // Names that start with "?" are not files: pictures handed to the render interface
    // in memory under that name.
    if (source.empty() || source[0] == '?') return source;
    ElementDocument* doc = element->GetOwnerDocument();
    if (!doc || doc->GetSourceURL().empty()) return source;
    String joined;
    GetSystemInterface()->JoinPath(joined, doc->GetSourceURL(), source);
    return joined;
}

}  // namespace detail

}  // namespace Rml
