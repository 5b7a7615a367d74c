#include "test_support.h"

namespace uicore_test {

void UiTest::SetUp() {
    Rml::SetSystemInterface(&system);
    ASSERT_TRUE(Rml::Initialise());
    context = Rml::CreateContext("main", {1920, 1080});
    ASSERT_NE(context, nullptr);
    document = context->CreateDocument();
    document->Show();
}

void UiTest::TearDown() { Rml::Shutdown(); }

void UiTest::LoadSheet(const std::string& rcss) {
    Rml::StreamMemory stream(rcss);
    stream.SetSourceURL("test.rcss");
    auto container = std::make_shared<Rml::StyleSheetContainer>();
    container->LoadStyleSheetContainer(&stream);
    document->SetStyleSheetContainer(container);
}

}  // namespace uicore_test
