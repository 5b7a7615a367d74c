// The settings-like page the UI benchmarks share: a scrolling column of 35 option
// rows, each a flex row with a label and five option buttons (491 elements), with
// text, rounded boxes and a hover style on the buttons.
#pragma once

#include <filesystem>
#include <string>

#include "uicore/rml.h"

namespace uicore_bench {

inline const std::string kFont = std::string(UICORE_ASSETS_DIR) + "/Exo2.ttf";

struct SettingsPage {
    Rml::ElementDocument* document = nullptr;
    int elements = 0;
    bool fonts = false;
};

// Shows the page in `context`, with the UI font when asked and present (else text
// measures with the fixed-metric font and is not drawn).
inline SettingsPage ShowSettingsPage(Rml::Context* context, bool load_font) {
    SettingsPage page;
    page.fonts = load_font && std::filesystem::exists(kFont) && Rml::LoadFontFace(kFont);
    page.document = context->CreateDocument();
    Rml::StreamMemory sheet(Rml::String(
        "div { display: block; } body { font-family: 'Exo 2'; color: #f0f0f0; }"
        ".page { display: flex; flex-direction: column; width: 100%; height: 100%; overflow-y: auto; padding: 16dp; }"
        ".row { display: flex; flex-direction: row; align-items: center; justify-content: space-between;"
        " padding: 8dp 16dp; margin-bottom: 4dp; border: 1.1dp #ffffff40; border-radius: 12dp; background-color: #20202080; "
        "}"
        ".label { flex: 1 1 40%; font-size: 20dp; } .controls { display: flex; flex: 0 0 auto; column-gap: 8dp; }"
        ".option { width: 60dp; height: 40dp; padding: 4dp; border-radius: 8dp; background-color: #3060c0; font-size: 16dp; "
        "}"
        ".option:hover { background-color: #4080e0; }"));
    auto container = std::make_shared<Rml::StyleSheetContainer>();
    container->LoadStyleSheetContainer(&sheet);
    page.document->SetStyleSheetContainer(container);
    Rml::String rml = "<div class='page'>";
    page.elements = 1;
    for (int r = 0; r < 35; ++r) {
        rml += "<div class='row'><div class='label'>Option " + std::to_string(r) +
               " with a longer description</div><div class='controls'>";
        page.elements += 4;  // row, label, its text, controls
        for (int c = 0; c < 5; ++c) {
            rml += "<div class='option' id='o" + std::to_string(r) + "_" + std::to_string(c) + "'>On</div>";
            page.elements += 2;
        }
        rml += "</div></div>";
    }
    rml += "</div>";
    page.document->SetInnerRML(rml);
    page.document->Show();
    return page;
}

// The core started with `renderer`, the page shown with the UI font and its first
// frame painted (which generates the glyphs).
struct PaintedSettingsPage {
    Rml::Context* context;
    SettingsPage page;
};
inline PaintedSettingsPage PaintSettingsPage(Rml::RenderInterface* renderer) {
    Rml::SetRenderInterface(renderer);
    Rml::Initialise();
    Rml::Context* context = Rml::CreateContext("bench", {1920, 1080});
    SettingsPage page = ShowSettingsPage(context, true);
    context->Update();
    context->Render();
    return {context, page};
}

}  // namespace uicore_bench
