// RCSS style sheets: parsed, applied to a small document and used for layout
// and painting, where every value a sheet can give is turned into geometry.
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "ui_support.h"

namespace {

constexpr const char* kDocument =
    "<div id='a' class='box'>text <b>bold</b><span class='x'>span</span>"
    "<input type='text' value='field'/><select><option value='1'>one</option></select></div>"
    "<div class='box' style='overflow: scroll'><p>paragraph</p><img src='pixels.png'/></div>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Rml::Context* context = velmoran_fuzz::ui_context();
    Rml::StreamMemory stream(data, size);
    auto sheet = std::make_shared<Rml::StyleSheetContainer>();
    sheet->LoadStyleSheetContainer(&stream);
    Rml::ElementDocument* document = context->CreateDocument();
    document->SetStyleSheetContainer(sheet);
    document->SetInnerRML(kDocument);
    velmoran_fuzz::show_paint_and_close(context, document);
    return 0;
}
