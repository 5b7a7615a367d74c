#include "test_support.h"

using namespace Rml;
using uicore_test::RecordingListener;
using uicore_test::UiTest;

namespace {

class Events : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        document->SetInnerRML("<div id='outer'><div id='inner'><span id='leaf'>x</span></div></div>");
    }
    std::vector<std::string> log;
};

TEST_F(Events, DispatchRunsCaptureTargetThenBubbleChildToAncestor) {
    RecordingListener doc_capture(&log, "doc-capture"), outer_capture(&log, "outer-capture");
    RecordingListener leaf(&log, "leaf"), inner(&log, "inner"), outer(&log, "outer"), doc(&log, "doc");
    document->AddEventListener("click", &doc_capture, true);
    ById("outer")->AddEventListener("click", &outer_capture, true);
    ById("leaf")->AddEventListener("click", &leaf);
    ById("inner")->AddEventListener("click", &inner);
    ById("outer")->AddEventListener("click", &outer);
    document->AddEventListener("click", &doc);
    EXPECT_TRUE(ById("leaf")->DispatchEvent("click", {{"mouse_x", Variant(5)}}));
    EXPECT_EQ(log, (std::vector<std::string>{"doc-capture:click:1", "outer-capture:click:1", "leaf:click:2", "inner:click:4",
                                             "outer:click:4", "doc:click:4"}));
}

TEST_F(Events, StopPropagationEndsTheWalkAfterTheCurrentElement) {
    RecordingListener inner_a(&log, "inner-a"), inner_b(&log, "inner-b"), outer(&log, "outer");
    inner_a.on_event = [](Event& e) { e.StopPropagation(); };
    ById("inner")->AddEventListener("click", &inner_a);
    ById("inner")->AddEventListener("click", &inner_b);
    ById("outer")->AddEventListener("click", &outer);
    EXPECT_FALSE(ById("leaf")->DispatchEvent("click", {}));
    EXPECT_EQ(log, (std::vector<std::string>{"inner-a:click:4", "inner-b:click:4"}));

    log.clear();
    inner_a.on_event = [](Event& e) { e.StopImmediatePropagation(); };
    ById("leaf")->DispatchEvent("click", {});
    EXPECT_EQ(log, (std::vector<std::string>{"inner-a:click:4"}));
}

TEST_F(Events, ParametersReachListeners) {
    RecordingListener inner(&log, "inner");
    int key = -1, x = -1;
    inner.on_event = [&](Event& e) {
        key = e.GetParameter<int>("key_identifier", 0);
        x = e.GetParameter<int>("mouse_x", 0);
        EXPECT_EQ(e.GetTargetElement(), ById("leaf"));
        EXPECT_EQ(e.GetCurrentElement(), ById("inner"));
    };
    ById("inner")->AddEventListener(EventId::Keydown, &inner);
    ById("leaf")->SetProperty("tab-index", "auto");
    ASSERT_TRUE(ById("leaf")->Focus());
    context->ProcessKeyDown(Input::KI_UP, 0);
    EXPECT_EQ(key, 91);
    EXPECT_EQ(x, 0);
}

TEST_F(Events, FocusAndBlurTargetOnlyAndTrackPseudoClass) {
    RecordingListener outer(&log, "outer"), a(&log, "a"), b(&log, "b");
    document->SetInnerRML("<div id='outer'><input id='a'/><input id='b'/></div>");
    ById("outer")->AddEventListener("focus", &outer);
    ById("outer")->AddEventListener("blur", &outer);
    ById("a")->AddEventListener("focus", &a);
    ById("a")->AddEventListener("blur", &a);
    ById("b")->AddEventListener("focus", &b);
    ASSERT_TRUE(ById("a")->Focus());
    ASSERT_TRUE(ById("b")->Focus());
    EXPECT_EQ(log, (std::vector<std::string>{"a:focus:2", "a:blur:2", "b:focus:2"}));
    EXPECT_EQ(context->GetFocusElement(), ById("b"));
    EXPECT_TRUE(ById("b")->IsPseudoClassSet("focus"));
    EXPECT_FALSE(ById("a")->IsPseudoClassSet("focus"));
    // Stopping a non-interruptible event has no effect.
    EXPECT_TRUE(ById("a")->DispatchEvent("focus", {}));
}

TEST_F(Events, FocusRefusedForFocusNoneAndHiddenElements) {
    document->SetInnerRML("<div id='n' style='focus: none'/><div id='h' style='display: none'/><div id='ok'/>");
    EXPECT_FALSE(ById("n")->Focus());
    EXPECT_FALSE(ById("h")->Focus());
    EXPECT_TRUE(ById("ok")->Focus());
    document->Hide();
    EXPECT_EQ(context->GetFocusElement(), nullptr);  // hiding takes the focus away
    EXPECT_FALSE(ById("ok")->Focus());
}

TEST_F(Events, TabOrderFollowsDocumentOrderAndWraps) {
    document->SetInnerRML(
        "<div id='a' style='tab-index: auto'/>"
        "<div id='skip-no-tab'/>"
        "<div><div id='b' style='tab-index: auto'/></div>"
        "<div id='skip-focus-none' style='tab-index: auto; focus: none'/>"
        "<div style='display: none'><div id='skip-hidden' style='tab-index: auto'/></div>"
        "<div id='c' style='tab-index: auto'/>");
    context->ProcessKeyDown(Input::KI_TAB, 0);
    EXPECT_EQ(context->GetFocusElement(), ById("a"));
    EXPECT_TRUE(ById("a")->IsPseudoClassSet("focus-visible"));
    context->ProcessKeyDown(Input::KI_TAB, 0);
    EXPECT_EQ(context->GetFocusElement(), ById("b"));
    context->ProcessKeyDown(Input::KI_TAB, 0);
    EXPECT_EQ(context->GetFocusElement(), ById("c"));
    context->ProcessKeyDown(Input::KI_TAB, 0);
    EXPECT_EQ(context->GetFocusElement(), ById("a"));
    context->ProcessKeyDown(Input::KI_TAB, Input::KM_SHIFT);
    EXPECT_EQ(context->GetFocusElement(), ById("c"));
    EXPECT_EQ(document->FindNextTabElement(ById("skip-no-tab"), true), ById("b"));
}

TEST_F(Events, KeydownHandledByAListenerSkipsDefaultNavigation) {
    document->SetInnerRML("<div id='a' style='tab-index: auto; nav-down: #b'/><div id='b' style='tab-index: auto'/>");
    ASSERT_TRUE(ById("a")->Focus());
    RecordingListener stopper(&log, "doc");
    stopper.on_event = [](Event& e) { e.StopPropagation(); };
    document->AddEventListener("keydown", &stopper);
    EXPECT_FALSE(context->ProcessKeyDown(Input::KI_DOWN, 0));
    EXPECT_EQ(context->GetFocusElement(), ById("a"));
    document->RemoveEventListener("keydown", &stopper);
    EXPECT_FALSE(context->ProcessKeyDown(Input::KI_DOWN, 0));  // consumed by nav-down
    EXPECT_EQ(context->GetFocusElement(), ById("b"));
    EXPECT_TRUE(context->ProcessKeyDown(Input::KI_UP, 0));  // no nav-up: not consumed
}

TEST_F(Events, DestroyedListenersAndElementsAreSkippedDuringDispatch) {
    auto doomed = std::make_unique<RecordingListener>(&log, "doomed");
    RecordingListener killer(&log, "killer"), outer(&log, "outer");
    killer.on_event = [&](Event&) { doomed.reset(); };
    ById("leaf")->AddEventListener("click", &killer);
    ById("leaf")->AddEventListener("click", doomed.get());
    ById("outer")->AddEventListener("click", &outer);
    ById("leaf")->DispatchEvent("click", {});
    EXPECT_EQ(log, (std::vector<std::string>{"killer:click:2", "outer:click:4"}));

    // A handler that removes its own element's subtree: the walk continues above it.
    log.clear();
    RecordingListener remover(&log, "remover");
    remover.on_event = [&](Event&) { ById("outer")->RemoveChild(ById("inner")); };
    ById("leaf")->RemoveEventListener("click", &killer);
    ById("leaf")->AddEventListener("click", &remover);
    ById("leaf")->DispatchEvent("click", {});
    EXPECT_EQ(log, (std::vector<std::string>{"remover:click:2", "outer:click:4"}));
    EXPECT_EQ(ById("leaf"), nullptr);
}

class NamedListenerInstancer : public EventListenerInstancer {
public:
    explicit NamedListenerInstancer(std::vector<std::string>* log) : listener_(log, "attr") {}
    EventListener* InstanceEventListener(const String& value, Element*) override {
        values.push_back(value);
        return value == "known" ? &listener_ : nullptr;
    }
    std::vector<std::string> values;

private:
    RecordingListener listener_;
};

TEST_F(Events, EventAttributesUseTheListenerInstancer) {
    NamedListenerInstancer instancer(&log);
    Factory::RegisterEventListenerInstancer(&instancer);
    document->SetInnerRML("<div id='a' onclick='known'/><div id='b' onclick='unknown'/>");
    ById("a")->Click();
    ById("b")->Click();
    EXPECT_EQ(instancer.values, (std::vector<std::string>{"known", "unknown"}));
    EXPECT_EQ(log, (std::vector<std::string>{"attr:click:2"}));
}

class LoadPlugin : public Plugin {
public:
    int GetEventClasses() override { return EVT_DOCUMENT; }
    void OnDocumentLoad(ElementDocument* d) override {
        StreamMemory stream(String("p { color: #0b0000; }"));
        auto container = std::make_shared<StyleSheetContainer>();
        container->LoadStyleSheetContainer(&stream);
        d->SetStyleSheetContainer(container);
        ++loads;
    }
    int loads = 0;
};

TEST_F(Events, DocumentsShowHideStackAndLoadThroughPlugins) {
    LoadPlugin plugin;
    RegisterPlugin(&plugin);
    ElementDocument* second = context->CreateDocument();
    EXPECT_EQ(plugin.loads, 1);
    second->SetInnerRML("<p id='p'/>");
    EXPECT_EQ(second->GetElementById("p")->GetComputedValues().color().red, 0x0b);
    EXPECT_FALSE(second->IsVisible());
    second->Show(ModalFlag::None, FocusFlag::None);
    EXPECT_TRUE(second->IsVisible());
    EXPECT_EQ(context->GetDocument(context->GetNumDocuments() - 1), second);
    document->PullToFront();
    EXPECT_EQ(context->GetDocument(context->GetNumDocuments() - 1), document);
    second->Hide();
    EXPECT_FALSE(second->GetElementById("p")->IsVisible());
    second->Close();
    EXPECT_EQ(context->GetNumDocuments(), 1);
    context->Update();
    UnregisterPlugin(&plugin);
}

TEST_F(Events, ModalDocumentKeepsTheFocus) {
    document->SetInnerRML("<div id='outside'/>");
    ElementDocument* modal = context->CreateDocument();
    modal->SetInnerRML("<div id='inside'/>");
    modal->Show(ModalFlag::Modal, FocusFlag::Document);
    EXPECT_EQ(context->GetFocusElement(), modal);
    EXPECT_FALSE(ById("outside")->Focus());
    EXPECT_TRUE(modal->GetElementById("inside")->Focus());
    modal->Hide();
    EXPECT_TRUE(ById("outside")->Focus());
}

TEST_F(Events, RemovingTheFocusedElementClearsFocus) {
    ASSERT_TRUE(ById("leaf")->Focus());
    ElementPtr removed = ById("outer")->RemoveChild(ById("inner"));
    EXPECT_EQ(context->GetFocusElement(), nullptr);
    EXPECT_FALSE(removed->GetChild(0)->IsPseudoClassSet("focus"));
}

}  // namespace
