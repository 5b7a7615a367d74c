#include "kestroui/ui/core/base_styles.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

#include "kestroui/ui/base_style_sheet.h"
#include "uicore/core.h"
#include "uicore/element_document.h"
#include "uicore/interfaces.h"
#include "uicore/style_sheet.h"

namespace kestroui {

namespace {

std::mutex g_base_mutex;  // guards g_base_style_sheets
std::shared_ptr<Rml::StyleSheetContainer> g_base_style_sheets;

std::shared_ptr<Rml::StyleSheetContainer> load_container(const std::string& text, const std::string& source) {
    Rml::StreamMemory stream(text);
    stream.SetSourceURL(source);
    auto container = std::make_shared<Rml::StyleSheetContainer>();
    container->LoadStyleSheetContainer(&stream);
    return container;
}

// Gives every loaded document the base styles besides its own sheets.
class InitializeBaseRcssPlugin : public Rml::Plugin {
public:
    int GetEventClasses() override { return EVT_DOCUMENT; }

    void OnDocumentLoad(Rml::ElementDocument* document) override {
        std::shared_ptr<Rml::StyleSheetContainer> base;
        {
            std::lock_guard guard(g_base_mutex);
            base = g_base_style_sheets;
        }
        if (!base) return;
        if (const auto& own = document->GetStyleSheetContainer()) {
            document->SetStyleSheetContainer(own->CombineStyleSheetContainer(*base));
        } else {
            document->SetStyleSheetContainer(base->CombineStyleSheetContainer(Rml::StyleSheetContainer()));
        }
    }
};

InitializeBaseRcssPlugin g_plugin;

}  // namespace

void init_styles(const std::filesystem::path& style_sheet) {
    auto base = load_container(get_base_style_sheet(), "kestroui base styles");
    std::ifstream file(style_sheet, std::ios::in | std::ios::binary);
    std::string text;
    if (file) text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file && !file.bad()) {
        base->MergeStyleSheetContainer(*load_container(text, style_sheet.string()));
    } else {
        Rml::Log::Message(Rml::Log::LT_ERROR, "Could not read the style sheet %s; using the built-in styles alone.",
                          style_sheet.string().c_str());
    }
    {
        std::lock_guard guard(g_base_mutex);
        g_base_style_sheets = base;
    }
    // Once per run of the UI core, however often the styles are reloaded.
    Rml::UnregisterPlugin(&g_plugin);
    Rml::RegisterPlugin(&g_plugin);
}

}  // namespace kestroui
