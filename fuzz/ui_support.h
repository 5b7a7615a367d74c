#pragma once
// A UI core as the UI runs it, for the UI fuzz targets: software render
// interface, the program's fonts when they are present, one context.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "uicore/rml.h"
#include "uicore/software_render_interface.h"

namespace velmoran_fuzz {

// Logs nothing: malformed input is expected to produce warnings by the thousand.
class QuietSystemInterface : public Rml::SystemInterface {
public:
    bool LogMessage(Rml::Log::Type, const Rml::String&) override { return true; }
};

// Relative picture sources in the inputs name the UI core's test pictures: the
// process works in their folder (pass the fuzzer absolute paths).
inline Rml::Context* ui_context() {
    static Rml::Context* context = [] {
        if (chdir(VELMORAN_UI_PICTURES) != 0) std::abort();
        static QuietSystemInterface system;
        static Rml::SoftwareRenderInterface renderer({64, 48});
        Rml::SetSystemInterface(&system);
        Rml::SetRenderInterface(&renderer);
        if (!Rml::Initialise()) std::abort();
        for (const char* font : {"Exo2.ttf", "NotoEmoji-Regular.ttf"}) {
            const std::filesystem::path path = std::filesystem::path(VELMORAN_ASSETS_DIR) / font;
            if (std::filesystem::exists(path)) Rml::LoadFontFace(path.string(), font[0] == 'N');
        }
        return Rml::CreateContext("main", {64, 48});
    }();
    return context;
}

// Shows the document, lays it out and paints it, then closes it again.
inline void show_paint_and_close(Rml::Context* context, Rml::ElementDocument* document) {
    document->Show();
    context->Update();
    context->Render();
    document->Close();
    context->Update();
}

}  // namespace velmoran_fuzz
