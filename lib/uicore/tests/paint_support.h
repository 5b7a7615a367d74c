// Painting tests: a core with the software render interface, and golden images.
#pragma once

#include <filesystem>

#include "test_support.h"
#include "uicore/font_engine_freetype.h"
#include "uicore/image_loading.h"
#include "uicore/software_render_interface.h"

namespace uicore_test {

// The fonts are fetched at set-up (scripts/fetch_fonts.sh); absent, text tests skip.
std::string AssetPath(const std::string& name);
bool HaveFonts();
std::string TestDataPath(const std::string& name);

// Compares an image with tests/data/golden/<name>.png: a pixel differs when a
// channel is off by more than `tolerance`; at most `max_differing` pixels may differ.
// With UICORE_UPDATE_GOLDEN=1 in the environment the golden image is written instead.
::testing::AssertionResult MatchesGolden(const Rml::Image& image, const std::string& name, int tolerance = 0,
                                         int max_differing = 0);

// A core whose render interface rasterises into a small image; context "main" of
// the same size with one shown document and the given style sheet.
class PaintTest : public ::testing::Test {
protected:
    void SetUpPainting(Rml::Vector2i size, const std::string& rcss);
    void TearDown() override;
    // Lays out and paints onto a cleared image.
    const Rml::Image& Paint(Rml::Colourb clear = Rml::Colourb(0, 0, 0, 0));
    Rml::Element* ById(const std::string& id) { return document->GetElementById(id); }

    RecordingSystemInterface system;
    std::unique_ptr<Rml::SoftwareRenderInterface> renderer;
    Rml::Context* context = nullptr;
    Rml::ElementDocument* document = nullptr;
};

}  // namespace uicore_test
