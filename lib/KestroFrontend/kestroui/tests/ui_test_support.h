#pragma once
// A running UI core for the UI tests: context "main" with one shown document
// styled by a given style sheet, log messages recorded, painting into an image.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "uicore/context.h"
#include "uicore/core.h"
#include "uicore/element_document.h"
#include "uicore/interfaces.h"
#include "uicore/software_render_interface.h"
#include "uicore/style_sheet.h"

namespace kestroui_test {

class RecordingSystem : public Rml::SystemInterface {
public:
    bool LogMessage(Rml::Log::Type type, const Rml::String& message) override {
        if (type <= Rml::Log::LT_WARNING) messages.push_back(message);
        return true;
    }
    std::vector<std::string> messages;
};

class UiCoreTest : public testing::Test {
protected:
    void start(const std::string& rcss, Rml::Vector2i size = {320, 120}) {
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
    void TearDown() override {
        if (Rml::IsInitialised()) Rml::Shutdown();
        Rml::SetSystemInterface(nullptr);
    }

    RecordingSystem system;
    std::unique_ptr<Rml::SoftwareRenderInterface> renderer;
    Rml::Context* context = nullptr;
    Rml::ElementDocument* document = nullptr;
};

}  // namespace kestroui_test
