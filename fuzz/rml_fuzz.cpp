// RML as documents and mods bring it, pictures included: parsed into a shown
// document, laid out and painted through the software render interface.
// Sources of <img> and <svg> resolve against the seed pictures' folder.
#include <string>

#include "fuzz_support.h"
#include "ui_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Rml::Context* context = velmoran_fuzz::ui_context();
    Rml::ElementDocument* document = context->CreateDocument();
    document->SetInnerRML(std::string(reinterpret_cast<const char*>(data), size));
    velmoran_fuzz::show_paint_and_close(context, document);
    return 0;
}
