// The element wrapper on a laid-out UI-core context: events from mouse and
// keys, enabled state, state styles, text, children and navigation lists.
#include <gtest/gtest.h>

#include <thread>

#include "kestroui/ui/core/menu_action.h"
#include "ui_element_support.h"
#include "uicore/element_document.h"

using kestroui::ContextId;
using kestroui::Element;
using kestroui::event_bit;
using kestroui::EventType;
using kestroui_test::ElementTest;
using kestroui_test::EventLog;
using kestroui_test::Recorder;

namespace {

constexpr std::uint32_t kClick = event_bit(EventType::Click);
constexpr std::uint32_t kFocus = event_bit(EventType::Focus);
constexpr std::uint32_t kHover = event_bit(EventType::Hover);
constexpr std::uint32_t kEnable = event_bit(EventType::Enable);
constexpr std::uint32_t kText = event_bit(EventType::Text);
constexpr std::uint32_t kNavigate = event_bit(EventType::Navigate);
constexpr std::uint32_t kMouseButton = event_bit(EventType::MouseButton);
constexpr std::uint32_t kMenuAction = event_bit(EventType::MenuAction);

float local_width(Element* element) {
    const Rml::Property* p = element->get_rml_element()->GetLocalProperty(Rml::PropertyId::Width);
    return p ? p->Get<float>() : -1.0f;
}

}  // namespace

TEST_F(ElementTest, AClickBubblesToListeningAncestorsButFocusAndHoverStayWithTheTarget) {
    Recorder* parent = add(root, kClick | kFocus | kHover, "parent", 300, 200);
    Recorder* quiet = add(parent, 0, "quiet");
    Recorder* child = add(parent, kClick | kFocus | kHover, "child");
    child->enable_focus();

    click(quiet);
    EXPECT_EQ(log, (EventLog{"parent:click"}));

    log.clear();
    click(child);
    // The child first, then its ancestor; the child's hover and focus are its own.
    EXPECT_EQ(log, (EventLog{"child:over", "child:focus", "child:click", "parent:click"}));
    const auto& click_event = std::get<kestroui::EventClick>(child->events.back().variant);
    Rml::Element* rml = child->get_rml_element();
    EXPECT_FLOAT_EQ(click_event.x, static_cast<int>(rml->GetAbsoluteLeft() + rml->GetOffsetWidth() / 2));
    EXPECT_FLOAT_EQ(click_event.y, static_cast<int>(rml->GetAbsoluteTop() + rml->GetOffsetHeight() / 2));
}

TEST_F(ElementTest, OnlyTheThreeMouseButtonsGiveButtonEvents) {
    Recorder* element = add(root, kMouseButton, "e");
    const struct {
        int button;
        EventLog expected;
    } cases[] = {
        {0, {"e:down0", "e:up0"}}, {1, {"e:down1", "e:up1"}}, {2, {"e:down2", "e:up2"}}, {3, {}}, {4, {}},
    };
    for (const auto& c : cases) {
        log.clear();
        click(element, c.button);
        EXPECT_EQ(log, c.expected) << "button " << c.button;
    }
}

TEST_F(ElementTest, KeysGiveNavigateAndMenuActionsUnlessNavigationConsumesThem) {
    Recorder* element = add(root, kNavigate | kMenuAction, "e");
    element->enable_focus();
    ASSERT_TRUE(element->focus());
    const struct {
        bool consume;
        Rml::Input::KeyIdentifier key;
        EventLog expected;
    } cases[] = {
        {false, Rml::Input::KI_LEFT, {"e:nav3"}},
        {false, Rml::Input::KI_UP, {"e:nav0"}},
        {false, Rml::Input::KI_RIGHT, {"e:nav1"}},
        {false, Rml::Input::KI_DOWN, {"e:nav2"}},
        {false, Rml::Input::KI_ESCAPE, {"e:action4"}},
        {false, Rml::Input::KI_RETURN, {"e:action1"}},
        {false, Rml::Input::KI_F16, {"e:action5"}},
        {false, Rml::Input::KI_A, {}},
        {true, Rml::Input::KI_LEFT, {}},
        {true, Rml::Input::KI_ESCAPE, {}},
    };
    for (const auto& c : cases) {
        log.clear();
        element->consume_navigation = c.consume;
        key(c.key);
        EXPECT_EQ(log, c.expected) << "key " << c.key << (c.consume ? " consumed" : "");
    }
}

TEST_F(ElementTest, TheMenuActionTableGivesKeysAndGameInputs) {
    const struct {
        int key;
        kestroui::MenuAction action;
        std::uint32_t input;
    } rows[] = {
        {Rml::Input::KI_RETURN, kestroui::MenuAction::Accept, 19}, {Rml::Input::KI_F, kestroui::MenuAction::Apply, 21},
        {Rml::Input::KI_F15, kestroui::MenuAction::Back, 20},      {Rml::Input::KI_ESCAPE, kestroui::MenuAction::Toggle, 18},
        {Rml::Input::KI_F16, kestroui::MenuAction::TabLeft, 22},   {Rml::Input::KI_F17, kestroui::MenuAction::TabRight, 23},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(kestroui::get_menu_action_for_key(row.key), row.action);
        EXPECT_EQ(kestroui::get_menu_action_input(row.action), row.input);
    }
    EXPECT_EQ(Rml::Input::KI_F15, 121);
    EXPECT_EQ(kestroui::get_menu_action_for_key(Rml::Input::KI_LEFT), kestroui::MenuAction::None);
    EXPECT_EQ(kestroui::get_menu_action_input(static_cast<kestroui::MenuAction>(7)), 24u);
    EXPECT_EQ(kestroui::get_menu_action_input(kestroui::MenuAction::None), 24u);
}

TEST_F(ElementTest, TheRootRecordsFocusAtTheNextUpdateButNotItsOwn) {
    Recorder* element = add(root, kFocus, "e");
    element->enable_focus();
    ASSERT_TRUE(element->focus());
    EXPECT_EQ(root->get_last_focused_element(), nullptr);  // not before the frame
    ui.process_updates();
    EXPECT_EQ(root->get_last_focused_element(), element);
    EXPECT_EQ(ui.get_last_focused_element(), element);

    // Focus on the document itself queues no record.
    ui.get_document()->SetProperty("tab-index", "auto");
    ASSERT_TRUE(ui.get_document()->Focus());
    ui.process_updates();
    EXPECT_EQ(root->get_last_focused_element(), element);

    // A destroyed element is forgotten.
    ui.destroy_element(element);
    EXPECT_EQ(root->get_last_focused_element(), nullptr);
}

TEST_F(ElementTest, HoverRecordsOnlyFocusTargets) {
    Recorder* target = add(root, kHover, "target");
    target->enable_focus();
    Recorder* plain = add(root, kHover, "plain");
    hover(target);
    EXPECT_EQ(root->get_last_hovered_element(), target);
    hover(plain);
    EXPECT_EQ(root->get_last_hovered_element(), target);
    ui.destroy_element(target);
    EXPECT_EQ(root->get_last_hovered_element(), nullptr);
}

TEST_F(ElementTest, AChangeGivesTextOnlyWithAValueAttribute) {
    Recorder* element = add(root, kText, "e");
    element->get_rml_element()->DispatchEvent(Rml::EventId::Change, {});
    EXPECT_TRUE(log.empty());
    element->set_input_text("typed");
    element->get_rml_element()->DispatchEvent(Rml::EventId::Change, {});
    EXPECT_EQ(log, (EventLog{"e:text typed"}));
}

TEST_F(ElementTest, AStyleForTwoStatesAppliesOnlyWhileBothAreOn) {
    Recorder* element = add(root, 0, "e");
    kestroui::Style both(kestroui::ResourceId{});
    both.set_width(50, kestroui::Unit::Px);
    kestroui::Style later(kestroui::ResourceId{});
    later.set_width(60, kestroui::Unit::Px);
    element->add_style(&both, {"hover", "focus"});

    element->set_style_enabled("hover", true);
    EXPECT_EQ(local_width(element), 100);
    element->set_style_enabled("focus", true);
    EXPECT_EQ(local_width(element), 50);
    EXPECT_TRUE(element->is_style_enabled("focus"));

    // Enabling a state again applies nothing.
    element->get_rml_element()->SetProperty(Rml::PropertyId::Width, Rml::Property(77.0f, Rml::Unit::PX));
    element->set_style_enabled("focus", true);
    EXPECT_EQ(local_width(element), 77);

    // A style attached with no states takes effect at the next re-apply, after
    // the earlier ones.
    element->add_style(&later, std::vector<std::string_view>{});
    EXPECT_EQ(local_width(element), 77);
    element->apply_styles();
    EXPECT_EQ(local_width(element), 60);

    element->set_style_enabled("hover", false);
    EXPECT_FALSE(element->is_style_enabled("hover"));
    EXPECT_EQ(local_width(element), 60);
}

TEST_F(ElementTest, DisablingAParentDisablesItsSubtreeAndReEnablingRespectsOwnFlags) {
    Recorder* parent = add(root, kEnable, "p", 300, 200);
    Recorder* a = add(parent, kEnable, "a");
    Recorder* b = add(parent, kEnable, "b");
    Recorder* grandchild = add(a, kEnable, "g");
    b->set_enabled(false);
    EXPECT_EQ(log, (EventLog{"b:disabled"}));

    log.clear();
    parent->set_enabled(false);
    EXPECT_EQ(log, (EventLog{"p:disabled", "a:disabled", "g:disabled"}));
    for (Element* e : {static_cast<Element*>(parent), static_cast<Element*>(a), static_cast<Element*>(b),
                       static_cast<Element*>(grandchild)}) {
        EXPECT_TRUE(e->has_attribute("disabled"));
        EXPECT_FALSE(e->is_enabled());
    }

    log.clear();
    parent->set_enabled(true);
    parent->set_enabled(true);  // no change, nothing visited
    EXPECT_EQ(log, (EventLog{"p:enabled", "a:enabled", "g:enabled"}));
    EXPECT_FALSE(grandchild->has_attribute("disabled"));
    EXPECT_TRUE(b->has_attribute("disabled"));
    EXPECT_FALSE(b->is_enabled());
}

TEST_F(ElementTest, TextIsEscapedAndAppliedAtTheNextFrame) {
    const struct {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"a<b", "a&lt;b"},
        {"x > y", "x &gt; y"},
        {"fish & chips", "fish &amp; chips"},
        {"say \"hi\"", "say &quot;hi&quot;"},
        {"one\ntwo", "one<br/>two"},
        {"it's", "it's"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(kestroui::escape_rml_text(c.text), c.escaped) << c.text;

    auto* text = ui.create_element<Recorder>(root, 0, "t", &log, true);
    Recorder* plain = add(root, 0, "plain");
    text->set_text("1 < 2");
    plain->set_text("ignored");
    EXPECT_EQ(text->get_rml_element()->GetNumChildren(), 0);
    ui.process_updates();
    ASSERT_EQ(text->get_rml_element()->GetNumChildren(), 1);
    ASSERT_NE(text->get_rml_element()->GetChild(0)->AsText(), nullptr);
    EXPECT_EQ(text->get_rml_element()->GetChild(0)->AsText()->GetText(), "1 < 2");
    EXPECT_EQ(plain->get_rml_element()->GetNumChildren(), 0);

    text->set_text_unescaped("<b>bold</b>");
    ui.process_updates();
    EXPECT_EQ(text->get_rml_element()->GetChild(0)->GetTagName(), "b");
}

TEST_F(ElementTest, AChildOfATextElementIsAttachedButNotManaged) {
    auto* text = ui.create_element<Recorder>(root, 0, "t", &log, true);
    Recorder* child = add(text, 0, "c");
    EXPECT_TRUE(text->get_children().empty());
    EXPECT_EQ(child->get_parent(), text);
    EXPECT_EQ(child->get_rml_element()->GetParentNode(), text->get_rml_element());
    const kestroui::ResourceId child_id = child->get_resource_id();
    ui.destroy_element(text);
    // The wrapper lives on (its UI-core element went with the text's).
    EXPECT_EQ(ui.get_resource(child_id), child);
}

TEST_F(ElementTest, RemoveChildKeepsOrDestroysTheChild) {
    Recorder* parent = add(root, 0, "p", 300, 200);
    Recorder* kept = add(parent, 0, "kept");
    Recorder* gone = add(parent, 0, "gone");
    Recorder* last = add(parent, 0, "last");
    const kestroui::ResourceId gone_id = gone->get_resource_id();

    EXPECT_TRUE(parent->remove_child(kept->get_resource_id(), false));
    EXPECT_EQ(ui.get_resource(kept->get_resource_id()), kept);
    EXPECT_EQ(kept->get_rml_element()->GetParentNode(), parent->get_rml_element());
    EXPECT_FALSE(parent->remove_child(kept->get_resource_id(), false));

    EXPECT_TRUE(parent->remove_child(gone_id, true));
    EXPECT_EQ(ui.get_resource(gone_id), nullptr);
    EXPECT_EQ(parent->get_children(), (std::vector<Element*>{last}));
    EXPECT_EQ(parent->get_rml_element()->GetNumChildren(), 2);  // kept and last
}

TEST_F(ElementTest, DestroyingASubtreeRemovesEveryElementAndItsUiCoreElements) {
    Recorder* parent = add(root, kHover, "p", 300, 200);
    Recorder* a = add(parent, 0, "a");
    Recorder* grandchild = add(a, kHover, "g");
    grandchild->enable_focus();
    Recorder* b = add(parent, 0, "b");
    Recorder* other = add(root, 0, "other");
    hover(grandchild);
    ASSERT_EQ(root->get_last_hovered_element(), grandchild);
    const std::vector<kestroui::ResourceId> ids = {parent->get_resource_id(), a->get_resource_id(),
                                                   grandchild->get_resource_id(), b->get_resource_id()};

    ui.destroy_element(parent);
    for (const kestroui::ResourceId id : ids) EXPECT_EQ(ui.get_resource(id), nullptr);
    EXPECT_EQ(root->get_last_hovered_element(), nullptr);
    EXPECT_EQ(root->get_children(), (std::vector<Element*>{other}));
    EXPECT_EQ(ui.get_document()->GetNumChildren(), 1);
    // The UI core's update and the mouse find nothing stale.
    hover(other);
    layout();
}

TEST_F(ElementTest, SetParentMovesTheElementWithItsUiCoreElement) {
    Recorder* first = add(root, 0, "first", 300, 100);
    Recorder* second = add(root, 0, "second", 300, 100);
    Recorder* moved = add(first, 0, "moved");
    moved->set_parent(second);
    EXPECT_TRUE(first->get_children().empty());
    EXPECT_EQ(second->get_children(), (std::vector<Element*>{moved}));
    EXPECT_EQ(moved->get_parent(), second);
    EXPECT_EQ(moved->get_rml_element()->GetParentNode(), second->get_rml_element());
    // Destroying the new parent takes the moved element along.
    const kestroui::ResourceId moved_id = moved->get_resource_id();
    ui.destroy_element(second);
    EXPECT_EQ(ui.get_resource(moved_id), nullptr);
}

TEST_F(ElementTest, NavigationContainersRegisterWithTheirNearestContainer) {
    Recorder* list = add(root, 0, "list", 300, 200);
    list->set_as_navigation_container(kestroui::NavigationType::Horizontal);
    EXPECT_EQ(root->get_nav_children(), (std::vector<Element*>{list}));
    Recorder* wrapper = add(list, 0, "wrapper");
    Recorder* inner = add(wrapper, 0, "inner");
    inner->set_as_navigation_container(kestroui::NavigationType::Grid);
    EXPECT_EQ(inner->get_navigation_container(), list);
    EXPECT_EQ(list->get_nav_children(), (std::vector<Element*>{inner}));

    auto* loose = ui.create_element<Recorder>(nullptr, 0, "loose", &log);
    loose->set_as_navigation_container(kestroui::NavigationType::Vertical);
    EXPECT_EQ(loose->get_navigation_container(), nullptr);
    ui.destroy_element(loose);
}

TEST_F(ElementTest, FocusStatesAndCollectedNavigationEntries) {
    Recorder* target = add(root, 0, "target");
    target->enable_focus();
    Recorder* not_in_tab_order = add(root, 0, "focus only");
    not_in_tab_order->set_focusable(true);
    not_in_tab_order->set_tab_index_none();
    Recorder* hidden = add(root, 0, "hidden");
    hidden->enable_focus();
    hidden->hide();
    Recorder* disabled = add(root, 0, "disabled");
    disabled->enable_focus();
    disabled->set_enabled(false);
    Recorder* unfocusable = add(root, 0, "unfocusable");
    unfocusable->set_focusable(false);
    Recorder* nested = add(not_in_tab_order, 0, "nested");
    nested->enable_focus();
    Recorder* empty_list = add(root, 0, "empty list");
    empty_list->set_as_navigation_container(kestroui::NavigationType::Vertical);
    layout();

    EXPECT_EQ(target->get_focus_state(), 1);
    EXPECT_EQ(not_in_tab_order->get_focus_state(), 0);
    EXPECT_EQ(hidden->get_focus_state(), 2);
    EXPECT_EQ(disabled->get_focus_state(), 2);
    EXPECT_EQ(unfocusable->get_focus_state(), 2);

    root->get_nav_children().clear();
    root->collect_nav_children(root, nullptr);
    // The empty container drops out again; "focus only" is flattened into its entry.
    EXPECT_EQ(root->get_nav_children(), (std::vector<Element*>{target, nested}));

    root->get_nav_children().clear();
    root->collect_nav_children(root, hidden);
    EXPECT_EQ(root->get_nav_children(), (std::vector<Element*>{target, nested, hidden}));

    std::vector<Element*>& found = empty_list->get_nav_children();
    found.clear();
    root->collect_focusable_descendants(empty_list);
    EXPECT_EQ(found, (std::vector<Element*>{target, nested}));
}

TEST_F(ElementTest, AnEventIsDeliveredInsideTheElementsContextOnAThreadWithAnother) {
    Recorder* element = add(root, kClick, "e");
    ui.close();
    const ContextId other = kestroui::create_context();
    std::thread([&] {
        other.open();
        element->get_rml_element()->Click();
        EXPECT_EQ(element->context_during_event, ui);
        EXPECT_EQ(kestroui::get_current_context(), other);
        other.close();
    }).join();
    EXPECT_EQ(log, (EventLog{"e:click"}));
    ui.open();
}
