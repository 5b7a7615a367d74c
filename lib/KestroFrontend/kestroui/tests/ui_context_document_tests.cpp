// Contexts on documents of the UI core: the per-frame update queue, focus,
// the base styles every document carries and the teardown.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kestroui/ui/base_style_sheet.h"
#include "kestroui/ui/color_element.h"
#include "kestroui/ui/core/base_styles.h"
#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/core/document.h"
#include "kestroui/ui/core/element.h"
#include "ui_test_support.h"
#include "velmoran_test/files.h"

using kestroui::ContextId;

namespace {

// Counts its updates; its first update may queue a text for another element.
class Counter : public kestroui::Element {
public:
    Counter(kestroui::ResourceId id, Rml::Element* element) : Element(id, element) {}
    std::string_view get_type_name() const override { return "Counter"; }
    int updates = 0;
    Element* text_target = nullptr;

protected:
    void process_event(const kestroui::Event& event) override {
        if (event.type != kestroui::EventType::Update) return;
        if (++updates == 1 && text_target) kestroui::get_current_context().queue_set_text(text_target, "from update");
    }
};

class ContextDocuments : public kestroui_test::UiCoreTest {
protected:
    void SetUp() override {
        start("");
        // As the UI's start-up does before any context exists.
        kestroui::install_color_parser();
    }
    void TearDown() override {
        kestroui::destroy_all_contexts();
        UiCoreTest::TearDown();
    }

    Counter* add_counter(ContextId context) {
        Rml::Element* rml = context.get_document()->AppendChild(std::make_unique<Rml::Element>("div"));
        return context.create_element<Counter>(rml);
    }
};

}  // namespace

TEST_F(ContextDocuments, QueuedUpdatesAndTextsArriveAtTheNextFrame) {
    const ContextId context = kestroui::create_context();
    EXPECT_EQ(kestroui::get_context_from_document(context.get_document()), context);
    context.open();
    Counter* a = add_counter(context);
    Counter* b = add_counter(context);
    Counter* gone = add_counter(context);
    // A new element gets one update of its own.
    context.process_updates();
    EXPECT_EQ(a->updates, 1);
    EXPECT_EQ(b->updates, 1);

    context.queue_element_update(a->get_resource_id());
    context.queue_element_update(a->get_resource_id());  // merged
    context.queue_element_update(gone->get_resource_id());
    context.queue_element_update(context.get_root_element()->get_resource_id());
    context.queue_set_text(b, "first");
    context.queue_set_text(b, "second");
    context.destroy_resource(gone->get_resource_id());  // skipped later, no error
    context.process_updates();
    EXPECT_EQ(a->updates, 2);
    EXPECT_EQ(b->updates, 1);
    EXPECT_EQ(b->get_rml_element()->GetInnerRML(), "second");

    // A text queued by an update handler is applied in the same call.
    Counter* c = context.create_element<Counter>(context.get_document()->AppendChild(std::make_unique<Rml::Element>("div")));
    c->text_target = b;
    context.process_updates();
    EXPECT_EQ(c->updates, 1);
    EXPECT_EQ(b->get_rml_element()->GetInnerRML(), "from update");
    context.process_updates();  // the queues are empty again
    EXPECT_EQ(a->updates, 2);
    context.close();
}

TEST_F(ContextDocuments, TheFocusedElementIsFoundByItsId) {
    const ContextId context = kestroui::create_context();
    context.open();
    Counter* a = add_counter(context);
    a->get_rml_element()->SetProperty("tab-index", "auto");
    context.get_document()->Show();
    ASSERT_TRUE(a->get_rml_element()->Focus());
    EXPECT_EQ(context.get_focused_element(), a);
    // Focus on an element without an id finds the wrapper of the document.
    Rml::Element* anonymous = context.get_document()->AppendChild(std::make_unique<Rml::Element>("div"));
    anonymous->SetProperty("tab-index", "auto");
    ASSERT_TRUE(anonymous->Focus());
    kestroui::Element* wrapper = context.get_focused_element();
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->get_resource_id().slot_id, 0x00100000u);
    context.close();
}

TEST_F(ContextDocuments, DocumentsCarryTheBaseStylesAndLeaveWithTheTeardown) {
    velmoran_test::TempFolder folder("velmoran-styles");
    std::ofstream(folder.path() / "kestro.rcss") << "div { width: 33px; }";
    kestroui::register_primary_font("Exo2.ttf", "Exo 2");
    kestroui::init_styles(folder.path() / "kestro.rcss");
    const int documents_before = context->GetNumDocuments();

    const ContextId made = kestroui::create_context();
    Rml::ElementDocument* document = made.get_document();
    document->SetInnerRML("<div id='box'>text</div>");
    document->Show();
    context->Update();
    EXPECT_FLOAT_EQ(document->GetComputedValues().font_size(), 20.0f);  // the built-in body rule
    EXPECT_EQ(document->GetComputedValues().font_family(), "Exo 2");
    EXPECT_EQ(document->GetElementById("box")->GetComputedValues().width(),
              Rml::Style::LengthPercentageAuto(Rml::Style::LengthPercentageAuto::Length, 33));  // the file's rule
    EXPECT_EQ(context->GetNumDocuments(), documents_before + 1);
    EXPECT_TRUE(system.messages.empty()) << system.messages.front();

    kestroui::destroy_all_contexts();
    EXPECT_EQ(context->GetNumDocuments(), documents_before);
    EXPECT_EQ(kestroui::get_context_from_document(document), ContextId::null());
    EXPECT_FALSE(made.captures_input());  // gone

    // A missing file is logged; the built-in styles still apply.
    system.messages.clear();
    kestroui::init_styles(folder.path() / "missing.rcss");
    ASSERT_EQ(system.messages.size(), 1u) << testing::PrintToString(system.messages);
    EXPECT_NE(system.messages[0].find("missing.rcss"), std::string::npos);
    Rml::ElementDocument* plain = context->CreateDocument();
    context->Update();
    EXPECT_FLOAT_EQ(plain->GetComputedValues().font_size(), 20.0f);
}
