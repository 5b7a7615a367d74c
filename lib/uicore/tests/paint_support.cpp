#include "paint_support.h"

#include <cstdlib>

namespace uicore_test {

std::string AssetPath(const std::string& name) { return std::string(UICORE_ASSETS_DIR) + "/" + name; }

bool HaveFonts() {
    return std::filesystem::exists(AssetPath("Exo2.ttf")) && std::filesystem::exists(AssetPath("NotoEmoji-Regular.ttf"));
}

std::string TestDataPath(const std::string& name) { return std::string(UICORE_TEST_DATA_DIR) + "/" + name; }

::testing::AssertionResult MatchesGolden(const Rml::Image& image, const std::string& name, int tolerance,
                                         int max_differing) {
    std::string path = TestDataPath("golden/" + name + ".png");
    const char* update = std::getenv("UICORE_UPDATE_GOLDEN");
    if (update && *update && std::string(update) != "0") {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (!Rml::SavePng(path, image)) return ::testing::AssertionFailure() << "could not write " << path;
        return ::testing::AssertionSuccess() << "wrote " << path;
    }
    Rml::Image golden;
    std::string error;
    if (!Rml::LoadImageFile(path, golden, &error))
        return ::testing::AssertionFailure()
               << "no golden image " << path << " (" << error << "); run the test with UICORE_UPDATE_GOLDEN=1 to make it";
    // The picture we got, beside the test's working directory, for a look on failure.
    std::string actual = (std::filesystem::temp_directory_path() / ("uicore-" + name + ".actual.png")).string();
    if (golden.dimensions != image.dimensions) {
        Rml::SavePng(actual, image);
        return ::testing::AssertionFailure()
               << name << ": size " << image.dimensions.x << "x" << image.dimensions.y << " differs from the golden "
               << golden.dimensions.x << "x" << golden.dimensions.y << "; got " << actual;
    }
    int differing = 0, worst = 0, first_x = -1, first_y = -1;
    for (int y = 0; y < image.dimensions.y; ++y)
        for (int x = 0; x < image.dimensions.x; ++x) {
            size_t i = (size_t(y) * size_t(image.dimensions.x) + size_t(x)) * 4;
            int diff = 0;
            for (int c = 0; c < 4; ++c)
                diff = std::max(diff, std::abs(int(image.pixels[i + c]) - int(golden.pixels[i + c])));
            worst = std::max(worst, diff);
            if (diff > tolerance) {
                if (differing++ == 0) {
                    first_x = x;
                    first_y = y;
                }
            }
        }
    if (differing > max_differing) {
        Rml::SavePng(actual, image);
        return ::testing::AssertionFailure()
               << name << ": " << differing << " pixels differ by more than " << tolerance << " (largest difference "
               << worst << ", first at " << first_x << "," << first_y << "); got " << actual;
    }
    return ::testing::AssertionSuccess();
}

void PaintTest::SetUpPainting(Rml::Vector2i size, const std::string& rcss) {
    renderer = std::make_unique<Rml::SoftwareRenderInterface>(size);
    Rml::SetSystemInterface(&system);
    Rml::SetRenderInterface(renderer.get());
    ASSERT_TRUE(Rml::Initialise());
    context = Rml::CreateContext("main", size);
    ASSERT_NE(context, nullptr);
    document = context->CreateDocument();
    Rml::StreamMemory stream(rcss);
    stream.SetSourceURL("test.rcss");
    auto container = std::make_shared<Rml::StyleSheetContainer>();
    container->LoadStyleSheetContainer(&stream);
    document->SetStyleSheetContainer(container);
    document->Show();
}

void PaintTest::TearDown() {
    Rml::Shutdown();
    Rml::SetSystemInterface(nullptr);
}

const Rml::Image& PaintTest::Paint(Rml::Colourb clear) {
    renderer->Clear(clear);
    context->Update();
    EXPECT_TRUE(context->Render());
    return renderer->GetImage();
}

}  // namespace uicore_test
