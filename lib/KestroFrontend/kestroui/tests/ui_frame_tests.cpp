// The UI's frame on the renderer's device (lavapipe under the validation layer,
// an SDL window under Xvfb): queued SDL events, shown contexts and the draw hook.
#include "kestroui/ui/elements/pill_button.h"
#include "kestroui/ui/elements/radio.h"
#include "kestroui/ui/elements/select.h"
#include "kestroui/ui/elements/text_input.h"
#include "kestroui/ui/elements/toggle.h"
#include "ui_frame_support.h"
#include "uicore/element_form_control_input.h"
#include "uicore/element_form_control_select.h"

#include <cstring>

namespace {

TEST_F(UiFrameTest, ShownContextsAreDrawnAndNothingElse) {
    init_ui();
    Target target = make_target(1280, 720);
    Buttons buttons = make_buttons("Start", "Settings");
    // Nothing shown: the frame stays as the renderer left it.
    Rml::Image image = draw_frame(target);
    EXPECT_EQ(std::count(image.pixels.begin(), image.pixels.end(), Rml::byte(8)), 1280 * 720);

    kestroui::show_context(buttons.context);
    EXPECT_TRUE(kestroui::is_context_shown(buttons.context));
    image = draw_frame(target);
    EXPECT_TRUE(matches_golden(image, "frame_buttons", 8, 200));

    kestroui::hide_context(buttons.context);
    image = draw_frame(target);
    EXPECT_EQ(std::count(image.pixels.begin(), image.pixels.end(), Rml::byte(8)), 1280 * 720);
}

TEST_F(UiFrameTest, QueuedEventsWaitForTheUiAndKeepTheirOrder) {
    // Queued before the UI exists: the first frame with a UI handles them, in order.
    for (int x : {10, 20, 30}) {
        SDL_Event motion = {};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.x = x;
        motion.motion.y = x + 1;
        kestroui::queue_event(motion);
    }
    Target target = make_target(64, 64);
    draw_frame(target);  // no UI yet: the events wait
    init_ui();
    Buttons shown = make_buttons("A", "B");
    kestroui::show_context(shown.context);
    draw_frame(target);
    EXPECT_EQ(state().rml_context->GetMousePosition(), Rml::Vector2i(30, 31));

    // Another producer thread's events arrive in its order as well.
    std::thread producer([] {
        for (int x = 100; x <= 300; x++) {
            SDL_Event motion = {};
            motion.type = SDL_MOUSEMOTION;
            motion.motion.x = x;
            motion.motion.y = 5;
            kestroui::queue_event(motion);
        }
    });
    producer.join();
    draw_frame(target);
    EXPECT_EQ(state().rml_context->GetMousePosition(), Rml::Vector2i(300, 5));
}

TEST_F(UiFrameTest, DpRatioAndDimensionsFollowTheFramebuffer) {
    init_ui();
    Buttons buttons = make_buttons("A", "B");
    kestroui::show_context(buttons.context);
    Target small = make_target(1280, 720);
    Target large = make_target(1920, 1080);
    draw_frame(small);
    EXPECT_NEAR(state().rml_context->GetDensityIndependentPixelRatio(), 0.6667f, 0.0001f);
    EXPECT_EQ(state().rml_context->GetDimensions(), Rml::Vector2i(1280, 720));
    draw_frame(large);
    EXPECT_FLOAT_EQ(state().rml_context->GetDensityIndependentPixelRatio(), 1.0f);
    EXPECT_EQ(state().rml_context->GetDimensions(), Rml::Vector2i(1920, 1080));
    // The size is set once per change: a size set from elsewhere stays until the next change.
    state().rml_context->SetDimensions({5, 5});
    draw_frame(large);
    EXPECT_EQ(state().rml_context->GetDimensions(), Rml::Vector2i(5, 5));
}

TEST_F(UiFrameTest, BackgroundInputHintIsSetOnlyWhenTheSettingChanges) {
    general_config().set_option_value("background_input_mode", 1u);
    Target target = make_target(32, 32);
    draw_frame(target);  // applied even without a UI
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS), "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "unchanged");
    draw_frame(target);
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS), "unchanged");
    general_config().set_option_value("background_input_mode", 0u);
    draw_frame(target);
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS), "0");
}

TEST_F(UiFrameTest, QueriesAnswerFalseWithoutAUi) {
    EXPECT_FALSE(kestroui::is_context_shown(ContextId{0}));
    EXPECT_FALSE(kestroui::is_context_capturing_input());
    EXPECT_FALSE(kestroui::is_context_capturing_mouse());
}

TEST_F(UiFrameTest, HidingTheTopContextGivesTheFocusBack) {
    init_ui();
    Buttons a = make_buttons("A1", "A2");
    Buttons b = make_buttons("B1", "B2");
    state().mouse_active = false;  // navigation mode
    kestroui::show_context(a.context);
    EXPECT_EQ(focused(a.context), a.second);  // the autofocus element
    a.context.open();
    a.first->focus();
    a.context.close();
    Target target = make_target(320, 180);
    draw_frame(target);  // the frame records the focus
    kestroui::show_context(b.context);
    EXPECT_EQ(focused(b.context), b.second);
    EXPECT_TRUE(kestroui::is_context_capturing_input());
    EXPECT_TRUE(kestroui::is_context_capturing_mouse());

    kestroui::hide_context(b.context);
    EXPECT_EQ(focused(a.context), a.first);  // remembered, not the autofocus

    // Hiding what lies under the top context moves no focus.
    kestroui::show_context(b.context);
    b.context.open();
    b.first->focus();
    b.context.close();
    kestroui::hide_context(a.context);
    EXPECT_EQ(focused(b.context), b.first);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(UiFrameTest, InMouseModeShowingFocusesNothing) {
    init_ui();
    Buttons a = make_buttons("A1", "A2");
    state().mouse_active = true;
    kestroui::show_context(a.context);
    // The document itself may hold the UI core's focus, but none of its widgets.
    EXPECT_NE(focused(a.context), a.first);
    EXPECT_NE(focused(a.context), a.second);
}

TEST_F(UiFrameTest, ShowingTwiceIsReportedAndOneHideRemovesBoth) {
    init_ui();
    Buttons a = make_buttons("A1", "A2");
    kestroui::hide_all_contexts();  // nothing shown: nothing happens
    EXPECT_TRUE(g_boxes.empty());
    kestroui::show_context(a.context);
    kestroui::show_context(a.context);
    EXPECT_EQ(g_boxes, std::vector<std::string>{"Attemped to show the same context twice"});
    EXPECT_EQ(state().shown_contexts.size(), 2u);
    kestroui::hide_context(a.context);
    EXPECT_TRUE(state().shown_contexts.empty());
    EXPECT_FALSE(kestroui::is_context_shown(a.context));
    kestroui::hide_context(a.context);
    EXPECT_EQ(g_boxes.back(), "Attemped to hide a context that isn't shown");
}

// The main thread changes a shown context, shows and hides contexts and queues
// events while the present thread draws frames: nothing races (run under TSan).
TEST_F(UiFrameTest, OtherThreadsChangeTheUiWhileFramesAreDrawn) {
    init_ui();
    Buttons a = make_buttons("A1", "A2");
    Buttons b = make_buttons("B1", "B2");
    kestroui::show_context(a.context);
    Target target = make_target(320, 180);
    std::atomic<bool> done{false};
    std::thread present([&] {
        while (!done.load()) draw_frame(target);
    });
    for (int i = 0; i < 40; i++) {
        SDL_Event motion = {};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.x = i;
        kestroui::queue_event(motion);
        a.context.open();
        a.first->set_text("Step " + std::to_string(i));
        a.context.close();
        kestroui::show_context(b.context);
        kestroui::hide_context(b.context);
    }
    done = true;
    present.join();
    EXPECT_TRUE(g_boxes.empty());
}

// --- input modes and navigation ------------------------------------------------------

std::int64_t g_now = 0;
std::int64_t fake_now() { return g_now; }

// Player 0 plays with profile 3; bindings are {type, id} per game input and slot.
std::map<std::pair<int, int>, kestroui::UiBinding> g_bindings;
int player_profile(int player, std::int32_t kind) { return player == 0 && kind == 0 ? 3 : -1; }
kestroui::UiBinding binding_slot(int profile, int input, int slot) {
    auto found = g_bindings.find({input, slot});
    return profile == 3 && found != g_bindings.end() ? found->second : kestroui::UiBinding{};
}

struct KeyRecorder : Rml::EventListener {
    void ProcessEvent(Rml::Event& event) override { keys.push_back(event.GetParameter<int>("key_identifier", -1)); }
    std::vector<int> keys;
};

class UiInputModeTest : public UiFrameTest {
protected:
    void SetUp() override {
        UiFrameTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        g_now = 0;
        kestroui::set_navigation_clock(fake_now);
        g_bindings.clear();
        kestroui::UiInputQueries queries;
        queries.get_player_profile = player_profile;
        queries.get_binding_slot = binding_slot;
        kestroui::set_ui_input_queries(queries);
        init_ui();
        buttons_ = make_buttons("One", "Two");
        buttons_.context.open();
        buttons_.first->set_id("window");
        buttons_.context.close();
        kestroui::show_context(buttons_.context);
        buttons_.context.get_document()->AddEventListener("keydown", &recorder_);
        target_ = make_target(320, 180);
        draw_frame(target_);
    }
    void TearDown() override {
        if (!have_display()) return;
        kestroui::set_navigation_clock(nullptr);
        kestroui::set_ui_input_queries({});
        UiFrameTest::TearDown();
    }

    void queue(SDL_Event event) { kestroui::queue_event(event); }
    void key(SDL_Scancode scancode) {
        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        queue(event);
    }
    void motion(int x, int y) {
        SDL_Event event = {};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        queue(event);
    }
    void click() {
        SDL_Event event = {};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = SDL_BUTTON_LEFT;
        queue(event);
    }
    void button(int which, bool down) {
        SDL_Event event = {};
        event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        event.cbutton.button = Uint8(which);
        queue(event);
    }
    void axis(int which, float value) {
        SDL_Event event = {};
        event.type = SDL_CONTROLLERAXISMOTION;
        event.caxis.axis = Uint8(which);
        event.caxis.value = Sint16(std::clamp(value * 32768.0f, -32768.0f, 32767.0f));
        queue(event);
    }
    // A frame at the time, in milliseconds; the keys pressed in it.
    std::vector<int> frame_at(int milliseconds) {
        g_now = std::int64_t(milliseconds) * 10'000;
        recorder_.keys.clear();
        draw_frame(target_);
        return recorder_.keys;
    }
    bool has_mouse_active_attribute() {
        return buttons_.context.get_document()->GetElementById("window")->HasAttribute("mouse-active");
    }

    Buttons buttons_;
    Target target_;
    KeyRecorder recorder_;
};

TEST_F(UiInputModeTest, MouseMotionNeedsAHundredPixelsAndNoController) {
    key(SDL_SCANCODE_DOWN);
    frame_at(0);
    EXPECT_FALSE(kestroui::is_mouse_active());
    motion(99, 0);
    frame_at(10);
    EXPECT_FALSE(kestroui::is_mouse_active());
    EXPECT_FALSE(has_mouse_active_attribute());
    motion(100, 0);
    frame_at(20);
    EXPECT_TRUE(kestroui::is_mouse_active());
    EXPECT_TRUE(has_mouse_active_attribute());

    // After a controller, motion alone never selects the mouse; a click does.
    button(SDL_CONTROLLER_BUTTON_A, true);
    frame_at(30);
    EXPECT_FALSE(kestroui::is_mouse_active());
    EXPECT_TRUE(kestroui::is_controller_active());
    motion(400, 170);
    frame_at(40);
    EXPECT_FALSE(kestroui::is_mouse_active());
    click();
    frame_at(50);
    EXPECT_TRUE(kestroui::is_mouse_active());
    EXPECT_FALSE(kestroui::is_controller_active());
}

TEST_F(UiInputModeTest, NavigationWinsAndEscapeNeverSwitches) {
    key(SDL_SCANCODE_RIGHT);
    click();
    frame_at(0);
    EXPECT_FALSE(kestroui::is_mouse_active());
    click();
    frame_at(10);
    EXPECT_TRUE(kestroui::is_mouse_active());
    key(SDL_SCANCODE_ESCAPE);
    frame_at(20);
    EXPECT_TRUE(kestroui::is_mouse_active());
}

TEST_F(UiInputModeTest, TheStickRepeatsUpUntilItsAxisComesBack) {
    const int up = Rml::Input::KI_UP;
    axis(SDL_CONTROLLER_AXIS_LEFTX, 0.9f);  // held first, then replaced by the y axis
    axis(SDL_CONTROLLER_AXIS_LEFTY, -1.0f);
    EXPECT_EQ(frame_at(0), (std::vector<int>{Rml::Input::KI_RIGHT, up}));
    EXPECT_EQ(frame_at(499), std::vector<int>{});
    EXPECT_EQ(frame_at(500), std::vector<int>{up});
    EXPECT_EQ(frame_at(530), std::vector<int>{});
    EXPECT_EQ(frame_at(550), std::vector<int>{up});
    EXPECT_EQ(frame_at(700), std::vector<int>{up});  // one press per frame however late,
    EXPECT_EQ(frame_at(701), std::vector<int>{up});  // catching up frame by frame
    EXPECT_EQ(frame_at(702), std::vector<int>{up});
    EXPECT_EQ(frame_at(703), std::vector<int>{});
    // The x axis coming back does not stop the y axis' repeat.
    axis(SDL_CONTROLLER_AXIS_LEFTX, 0.0f);
    EXPECT_EQ(frame_at(749), std::vector<int>{});
    EXPECT_EQ(frame_at(750), std::vector<int>{up});
    // Through the centre to +0.1 stops it.
    axis(SDL_CONTROLLER_AXIS_LEFTY, 0.1f);
    EXPECT_EQ(frame_at(800), std::vector<int>{});
    EXPECT_EQ(frame_at(2000), std::vector<int>{});
}

TEST_F(UiInputModeTest, BoundButtonsPressTheirMenuKeys) {
    g_bindings[{int(kestroui::kInputAcceptMenu), 1}] = {3, SDL_CONTROLLER_BUTTON_A};
    g_bindings[{int(kestroui::kInputBackMenu), 0}] = {3, SDL_CONTROLLER_BUTTON_B};
    g_bindings[{int(kestroui::kInputApplyMenu), 0}] = {3, SDL_CONTROLLER_BUTTON_DPAD_UP};
    button(SDL_CONTROLLER_BUTTON_A, true);
    button(SDL_CONTROLLER_BUTTON_A, false);
    button(SDL_CONTROLLER_BUTTON_B, true);
    button(SDL_CONTROLLER_BUTTON_B, false);
    button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);  // bound: its menu key, not the arrow
    button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    button(SDL_CONTROLLER_BUTTON_X, true);  // nothing
    EXPECT_EQ(frame_at(0),
              (std::vector<int>{Rml::Input::KI_RETURN, Rml::Input::KI_F15, Rml::Input::KI_F, Rml::Input::KI_DOWN}));
    EXPECT_EQ(frame_at(1000), std::vector<int>{});  // every release ended its repeat
    EXPECT_EQ(kestroui::get_menu_action_input(kestroui::MenuAction(7)), 24u);
    EXPECT_TRUE(kestroui::is_prompt_hidden_scancode(106));
    EXPECT_TRUE(kestroui::is_prompt_hidden_scancode(108));
    EXPECT_FALSE(kestroui::is_prompt_hidden_scancode(109));
}

TEST_F(UiInputModeTest, FocusFollowsTheMode) {
    // Navigation focuses the autofocus element; the mouse blurs it.
    key(SDL_SCANCODE_DOWN);
    frame_at(0);
    EXPECT_EQ(focused(buttons_.context), buttons_.second);
    click();
    frame_at(10);
    EXPECT_EQ(focused(buttons_.context), nullptr);
    // Back to navigation: the element the mouse last hovered.
    buttons_.context.open();
    buttons_.context.get_root_element()->record_hovered_element(buttons_.first);
    buttons_.context.close();
    key(SDL_SCANCODE_TAB);
    frame_at(20);
    EXPECT_EQ(focused(buttons_.context), buttons_.first);
    // The main thread's switch to the mouse blurs as well.
    kestroui::activate_mouse_input();
    EXPECT_TRUE(kestroui::is_mouse_active());
    EXPECT_EQ(focused(buttons_.context), nullptr);
    // Without a hovered element, the element marked "autofocus", else the first in tab order.
    Rml::ElementDocument* document = buttons_.context.get_document();
    EXPECT_EQ(kestroui::find_autofocus_element(document), buttons_.first->get_rml_element());
    buttons_.second->get_rml_element()->SetAttribute("autofocus", true);
    EXPECT_EQ(kestroui::find_autofocus_element(document), buttons_.second->get_rml_element());
}

TEST_F(UiInputModeTest, MouseInputFromAnotherThreadWhileFramesAreDrawn) {
    std::atomic<bool> done{false};
    std::thread present([&] {
        int t = 0;
        while (!done.load()) frame_at(t += 16);
    });
    for (int i = 0; i < 50; i++) {
        key(SDL_SCANCODE_DOWN);
        kestroui::activate_mouse_input();
        (void)kestroui::is_controller_active();
    }
    done = true;
    present.join();
}

// Return, keypad Enter and Space press the focused button, toggle, radio choice
// and pill button, as a browser's keys do, and so does a controller's button
// bound to the menu's Accept (it presses Return). A text field keeps its keys.
TEST_F(UiInputModeTest, AcceptKeysAndTheControllersAcceptPressTheFocusedWidget) {
    g_bindings[{int(kestroui::kInputAcceptMenu), 1}] = {3, SDL_CONTROLLER_BUTTON_A};
    buttons_.context.open();
    kestroui::Document* root = buttons_.context.get_root_element();
    auto* toggle = buttons_.context.create_element<kestroui::Toggle>(root, false);
    auto* radio = buttons_.context.create_element<kestroui::Radio>(root);
    radio->add_option("Off");
    radio->add_option("On");
    radio->add_option("Auto");
    auto* pill = buttons_.context.create_element<kestroui::PillButton>(root, std::string("Pill"), std::string(),
                                                                       kestroui::ButtonStyle::Primary, 24);
    auto* field = buttons_.context.create_element<kestroui::TextInput>(root, true);
    std::vector<kestroui::SelectOption> choices;
    for (const char* name : {"a", "b", "c", "d", "e"}) choices.push_back({name, name, 0});
    auto* select = buttons_.context.create_element<kestroui::Select>(root, choices, std::string("a"));
    int button_presses = 0, pill_presses = 0;
    buttons_.first->add_pressed_callback([&] { ++button_presses; });
    pill->add_pressed_callback([&] { ++pill_presses; });
    buttons_.context.close();
    auto focus = [&](kestroui::Element* element) {
        buttons_.context.open();
        ASSERT_TRUE(element->focus());
        buttons_.context.close();
    };

    const struct {
        const char* name;
        std::function<void()> press;
    } presses[] = {
        {"Return", [&] { key(SDL_SCANCODE_RETURN); }},
        {"keypad Enter", [&] { key(SDL_SCANCODE_KP_ENTER); }},
        {"Space", [&] { key(SDL_SCANCODE_SPACE); }},
        {"controller Accept", [&] { button(SDL_CONTROLLER_BUTTON_A, true), button(SDL_CONTROLLER_BUTTON_A, false); }},
    };
    int t = 0;
    for (std::size_t i = 0; i < std::size(presses); ++i) {
        SCOPED_TRACE(presses[i].name);
        focus(buttons_.first);
        presses[i].press();
        frame_at(t += 16);
        EXPECT_EQ(button_presses, int(i) + 1);

        focus(toggle);
        const bool was_checked = toggle->is_checked();
        presses[i].press();
        frame_at(t += 16);
        EXPECT_NE(toggle->is_checked(), was_checked);

        const std::uint32_t choice = (radio->get_index() + 1) % 3;
        focus(radio->get_options()[choice]);
        presses[i].press();
        frame_at(t += 16);
        EXPECT_EQ(radio->get_index(), choice);

        focus(pill);
        presses[i].press();
        frame_at(t += 16);
        EXPECT_EQ(pill_presses, int(i) + 1);

        // A select opens on the key and takes the highlighted choice on the
        // next: the last one, or the first one, by turns.
        focus(select);
        presses[i].press();
        frame_at(t += 16);
        key(i % 2 == 0 ? SDL_SCANCODE_END : SDL_SCANCODE_HOME);
        frame_at(t += 16);
        presses[i].press();
        frame_at(t += 16);
        EXPECT_EQ(select->get_selected_index(), i % 2 == 0 ? 4 : 0);
        EXPECT_FALSE(static_cast<Rml::ElementFormControlSelect*>(select->get_rml_element())->IsSelectBoxVisible());

        // The text field is not pressed: its focus and text stay.
        focus(field);
        presses[i].press();
        frame_at(t += 16);
        EXPECT_EQ(focused(buttons_.context), field);
    }
}

// Ctrl+A selects the whole text of a focused field, whatever SDL's modifier
// state is by the time the UI reads the key: typing then replaces it all.
TEST_F(UiInputModeTest, CtrlASelectsAllInATextField) {
    buttons_.context.open();
    auto* field = buttons_.context.create_element<kestroui::TextInput>(buttons_.context.get_root_element(), true);
    field->set_text("hello world");
    ASSERT_TRUE(field->focus());
    buttons_.context.close();
    frame_at(16);
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = SDL_SCANCODE_A;
    event.key.keysym.sym = SDLK_a;
    event.key.keysym.mod = KMOD_LCTRL;
    queue(event);
    event.type = SDL_KEYUP;
    queue(event);
    frame_at(32);
    int start = -1, end = -1;
    static_cast<Rml::ElementFormControlInput*>(field->get_rml_element())->GetSelection(&start, &end, nullptr);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 11);
    SDL_Event text = {};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "x");
    queue(text);
    frame_at(48);
    EXPECT_EQ(field->get_text(), "x");
}

// --- the shared prompt ---------------------------------------------------------------

class UiPromptTest : public UiFrameTest {
protected:
    void SetUp() override {
        UiFrameTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        init_ui();
        target_ = make_target(1280, 720);
        draw_frame(target_);
    }
    void TearDown() override {
        if (!have_display()) return;
        kestroui::set_restart_game_callback(nullptr);
        kestro::runtime_state().exit_flag.store(0);
        UiFrameTest::TearDown();
    }

    ContextId prompt() { return kestroui::get_prompt_context_id(); }
    // The prompt's buttons that are displayed, left to right, by their texts.
    std::vector<std::string> visible_buttons() {
        draw_frame(target_);  // lays the prompt out
        std::vector<std::pair<float, std::string>> found;
        Rml::ElementDocument* document = prompt().get_document();
        std::vector<Rml::Element*> stack = {document};
        while (!stack.empty()) {
            Rml::Element* element = stack.back();
            stack.pop_back();
            for (int i = 0; i < element->GetNumChildren(); i++) stack.push_back(element->GetChild(i));
            if (element->GetTagName() == "button" && element->IsVisible(true) && element->GetOffsetWidth() > 0) {
                found.push_back({element->GetAbsoluteLeft(), text_of(element)});
            }
        }
        std::sort(found.begin(), found.end());
        std::vector<std::string> texts;
        for (const auto& [left, text] : found) texts.push_back(text);
        return texts;
    }
    Rml::Element* button_with_text(const std::string& wanted) { return find_button(prompt().get_document(), wanted); }
    // Clicks the button through the UI core's mouse input, in one frame.
    void click_button(const std::string& text) {
        Rml::Element* button = button_with_text(text);
        ASSERT_NE(button, nullptr) << text;
        click_element(button);
    }
    void click_element(Rml::Element* element) {
        ASSERT_NE(element, nullptr);
        const int x = int(element->GetAbsoluteLeft() + element->GetOffsetWidth() / 2);
        const int y = int(element->GetAbsoluteTop() + element->GetOffsetHeight() / 2);
        queue_mouse(SDL_MOUSEMOTION, x, y);
        queue_mouse(SDL_MOUSEBUTTONDOWN, x, y);
        queue_mouse(SDL_MOUSEBUTTONUP, x, y);
        draw_frame(target_);
    }
    std::string focused_text() {
        kestroui::Element* element = focused(prompt());
        return element != nullptr ? text_of(element->get_rml_element()) : "";
    }

    Target target_;
};

TEST_F(UiPromptTest, AChoiceOverAnInfoPromptCancelsItOnceAndStaysShown) {
    int info_actions = 0;
    kestroui::open_info_prompt("Notice", "Something happened.", "OK", [&] { info_actions++; });
    EXPECT_TRUE(kestroui::is_context_shown(prompt()));
    EXPECT_EQ(visible_buttons(), std::vector<std::string>{"OK"});
    kestroui::open_choice_prompt(
        "Question", "Sure?", "Yes", "No", [] {}, [] {});
    EXPECT_EQ(info_actions, 1);
    EXPECT_TRUE(kestroui::is_context_shown(prompt()));
    EXPECT_EQ(state().shown_contexts.size(), 1u);
    EXPECT_EQ(visible_buttons(), (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(info_actions, 1);
}

TEST_F(UiPromptTest, ClosingRunsTheCancelActionOnlyWhenShown) {
    int cancels = 0;
    kestroui::close_prompt();  // nothing shown: nothing happens
    kestroui::open_choice_prompt(
        "Question", "Sure?", "Yes", "No", [] {}, [&] { cancels++; });
    kestroui::close_prompt();
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(kestroui::is_context_shown(prompt()));
    kestroui::close_prompt();
    EXPECT_EQ(cancels, 1);
}

TEST_F(UiPromptTest, QuitPromptButtonsWithAndWithoutRestart) {
    kestroui::open_quit_game_prompt();
    EXPECT_EQ(visible_buttons(), (std::vector<std::string>{"Quit", "Cancel"}));
    EXPECT_EQ(focused_text(), "Cancel");
    kestroui::close_prompt();
    int restarts = 0;
    kestroui::set_restart_game_callback([&] { restarts++; });
    EXPECT_TRUE(kestroui::has_restart_game_callback());
    kestroui::open_quit_game_prompt();
    EXPECT_EQ(visible_buttons(), (std::vector<std::string>{"Quit", "Restart", "Cancel"}));
    EXPECT_EQ(focused_text(), "Cancel");
    click_button("Restart");
    EXPECT_EQ(restarts, 1);
    EXPECT_FALSE(kestroui::is_context_shown(prompt()));
}

TEST_F(UiPromptTest, QuitAsksTheRuntimeBeforeThePromptHides) {
    kestroui::open_quit_game_prompt();
    visible_buttons();
    EXPECT_FALSE(kestro::exit_requested());
    click_button("Quit");
    EXPECT_TRUE(kestro::exit_requested());
    EXPECT_FALSE(kestroui::is_context_shown(prompt()));
    // The action runs while the prompt is still shown.
    bool shown_during_action = false;
    kestroui::open_choice_prompt(
        "Q", "C", "Go", "Stop", [&] { shown_during_action = kestroui::is_context_shown(prompt()); }, [] {});
    visible_buttons();
    click_button("Go");
    EXPECT_TRUE(shown_during_action);
}

TEST_F(UiPromptTest, InfoButtonIsRightmostAndNotificationsHaveNone) {
    kestroui::open_info_prompt("Notice", "Text", "OK", [] {});
    visible_buttons();
    Rml::Element* ok = button_with_text("OK");
    ASSERT_NE(ok, nullptr);
    Rml::Element* row = ok->GetParentNode();
    EXPECT_NEAR(ok->GetAbsoluteLeft() + ok->GetOffsetWidth(),
                row->GetAbsoluteLeft() + row->GetOffsetWidth() - 24 * 720.0f / 1080.0f, 1.0f);  // inside the padding
    kestroui::open_notification_prompt("Working", "Please wait.");
    EXPECT_EQ(visible_buttons(), std::vector<std::string>{});
    EXPECT_TRUE(kestroui::is_context_shown(prompt()));
}

TEST_F(UiPromptTest, QuitPromptPicture) {
    kestroui::open_quit_game_prompt();
    draw_frame(target_);
    EXPECT_TRUE(matches_golden(draw_frame(target_), "quit_prompt", 8, 300));
}

// The main thread opens and closes prompts while the present thread draws and
// clicks their buttons: no lock waits on another for ever, nothing races.
TEST_F(UiPromptTest, OpeningAndPressingFromTwoThreads) {
    std::atomic<bool> done{false};
    std::atomic<int> actions{0};
    std::thread present([&] {
        while (!done.load()) {
            SDL_Event event = {};
            event.type = SDL_MOUSEMOTION;
            event.motion.x = 640 + (actions.load() % 2) * 300;
            event.motion.y = 420;
            kestroui::queue_event(event);
            event = {};
            event.type = SDL_MOUSEBUTTONDOWN;
            event.button.button = SDL_BUTTON_LEFT;
            kestroui::queue_event(event);
            event.type = SDL_MOUSEBUTTONUP;
            kestroui::queue_event(event);
            draw_frame(target_);
        }
    });
    for (int i = 0; i < 60; i++) {
        kestroui::open_choice_prompt(
            "Q" + std::to_string(i), "C", "Yes", "No", [&] { actions++; },
            [&] { kestroui::open_info_prompt("Nested", "From an action", "OK", [] {}); });
        if (i % 3 == 0) kestroui::close_prompt();
    }
    done = true;
    present.join();
}

// --- modal frames --------------------------------------------------------------------

struct TabLog {
    std::vector<std::string> entries;
    bool veto_switch = false;
    bool veto_close = false;
};

class UiModalTest : public UiFrameTest {
protected:
    void SetUp() override {
        UiFrameTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        g_bindings.clear();
        kestroui::set_ui_input_queries({});
        init_ui();
        state().mouse_active = false;
        modal_ = kestroui::create_config_modal_context(kestroui::ModalType::Default);
        modal_->get_context().open();
        for (const char* id : {"a", "b", "c"}) {
            TabLog* log = &logs_[id];
            modal_->add_tab(
                std::string("Tab ") + id, id,
                [log, id](ContextId context, kestroui::Element* body) {
                    log->entries.push_back("create");
                    context.create_tagged_element(body, 0, "div", false)->set_id(std::string("page-") + id);
                },
                [log](kestroui::TabCloseContext why) {
                    log->entries.push_back(why == kestroui::TabCloseContext::TabSwitch ? "can_close:switch"
                                                                                       : "can_close:modal");
                    return why == kestroui::TabCloseContext::TabSwitch ? !log->veto_switch : !log->veto_close;
                },
                [log](kestroui::TabCloseContext why) {
                    log->entries.push_back(why == kestroui::TabCloseContext::TabSwitch ? "on_close:switch"
                                                                                       : "on_close:modal");
                });
        }
        modal_->get_context().close();
        target_ = make_target(640, 360);
    }
    void TearDown() override {
        if (!have_display()) return;
        kestroui::set_ui_input_queries({});
        UiFrameTest::TearDown();
    }

    // Runs a modal operation with its context open, as the UI's callbacks do.
    template <typename Fn>
    void in_modal(Fn&& fn) {
        modal_->get_context().open();
        fn();
        modal_->get_context().close();
    }
    void press_key(SDL_Keycode key) {
        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        kestroui::queue_event(event);
        draw_frame(target_);
    }
    bool page_shown(const char* id) {
        return modal_->get_context().get_document()->GetElementById(std::string("page-") + id) != nullptr;
    }

    kestroui::TabbedModal* modal_ = nullptr;
    std::map<std::string, TabLog> logs_;
    Target target_;
};

TEST_F(UiModalTest, TabPagesAreBuiltOnTheFrameAfterTheSelection) {
    in_modal([&] { modal_->open(); });
    EXPECT_TRUE(kestroui::is_context_shown(modal_->get_context()));
    EXPECT_EQ(modal_->get_selected_tab(), 0);  // adopted from the tab set on opening
    EXPECT_TRUE(logs_["a"].entries.empty());
    draw_frame(target_);
    EXPECT_EQ(logs_["a"].entries, std::vector<std::string>{"create"});
    EXPECT_TRUE(page_shown("a"));

    in_modal([&] { modal_->set_selected_tab("c"); });
    EXPECT_EQ(modal_->get_selected_tab(), 2);
    EXPECT_TRUE(logs_["c"].entries.empty());  // not inside the selection call
    EXPECT_EQ(logs_["a"].entries, (std::vector<std::string>{"create", "can_close:switch", "on_close:switch"}));
    draw_frame(target_);
    EXPECT_EQ(logs_["c"].entries, std::vector<std::string>{"create"});
    EXPECT_FALSE(page_shown("a"));
    EXPECT_TRUE(page_shown("c"));

    // Opening again on the selected tab re-checks it without rebuilding it.
    in_modal([&] { modal_->open(); });
    draw_frame(target_);
    EXPECT_EQ(logs_["c"].entries, (std::vector<std::string>{"create", "can_close:switch", "on_close:switch"}));
}

TEST_F(UiModalTest, ARefusingTabKeepsTheSelectionAndTheModal) {
    in_modal([&] { modal_->open(); });
    draw_frame(target_);
    logs_["a"].veto_switch = true;
    in_modal([&] { modal_->set_selected_tab_index(1); });
    EXPECT_EQ(modal_->get_selected_tab(), 0);
    EXPECT_EQ(modal_->get_tab_set()->get_active_tab(), 0);
    EXPECT_EQ(logs_["a"].entries, (std::vector<std::string>{"create", "can_close:switch"}));

    logs_["a"].veto_close = true;
    in_modal([&] { EXPECT_FALSE(modal_->close()); });
    EXPECT_TRUE(kestroui::is_context_shown(modal_->get_context()));
    press_key(SDLK_ESCAPE);  // Toggle closes through the same veto
    EXPECT_TRUE(kestroui::is_context_shown(modal_->get_context()));
    logs_["a"].veto_close = false;
    press_key(SDLK_ESCAPE);
    EXPECT_FALSE(kestroui::is_context_shown(modal_->get_context()));
    EXPECT_EQ(logs_["a"].entries.back(), "on_close:modal");
}

TEST_F(UiModalTest, TabKeysStepThroughEnabledTabsAndWrap) {
    // The shoulder buttons are bound to the tab actions: they press F16 and F17.
    g_bindings[{int(kestroui::kInputTabLeftMenu), 0}] = {3, SDL_CONTROLLER_BUTTON_LEFTSHOULDER};
    g_bindings[{int(kestroui::kInputTabRightMenu), 1}] = {3, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER};
    kestroui::UiInputQueries queries;
    queries.get_player_profile = player_profile;
    queries.get_binding_slot = binding_slot;
    kestroui::set_ui_input_queries(queries);
    auto press_button = [&](int button) {
        queue_controller_button_press(button);
        draw_frame(target_);
    };
    in_modal([&] { modal_->open(); });
    draw_frame(target_);
    press_button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    EXPECT_EQ(modal_->get_selected_tab(), 1);
    press_button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    press_button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    EXPECT_EQ(modal_->get_selected_tab(), 2);  // wrapped
    // Disabling the active tab moves on and tells the modal; none left gives -1.
    in_modal([&] { modal_->set_tab_enabled("c", false); });
    EXPECT_EQ(modal_->get_selected_tab(), 0);
    in_modal([&] { modal_->set_tab_enabled("b", false); });
    press_button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);  // one enabled tab: it stays
    EXPECT_EQ(modal_->get_selected_tab(), 0);
    in_modal([&] { modal_->set_tab_enabled("a", false); });
    EXPECT_EQ(modal_->get_tab_set()->get_active_tab(), -1);
    EXPECT_EQ(modal_->get_selected_tab(), -1);
    EXPECT_EQ(modal_->get_tab_set()->get_next_tab_index(-1, 1), -1);
}

TEST_F(UiModalTest, SelectingTheActiveTabAgainNotifiesNobody) {
    int notified = 0;
    in_modal([&] {
        kestroui::TabSet* tabs = modal_->get_tab_set();
        tabs->set_change_callback([&](int) { notified++; });
        tabs->set_active_tab(0, true);
        EXPECT_EQ(notified, 0);
        tabs->set_active_tab(1, true);
        EXPECT_EQ(notified, 1);
        tabs->set_active_tab(7, true);  // past the tabs
        EXPECT_EQ(notified, 1);
    });
}

std::string binding_text(const kestroui::UiBinding& binding) { return "[" + std::to_string(binding.input_id) + "]"; }
bool single_player_only() { return true; }
int keyboard_profile() { return 3; }
int controller_profile() { return 4; }
int no_player(int) { return 2; }

TEST_F(UiModalTest, PromptsFollowTheFixedOrderAndLeaveOutHiddenKeys) {
    // The keyboard profile 3: Accept on Return and A, Back only on F15 (hidden),
    // Toggle on Escape, the tab actions unbound.
    g_bindings[{int(kestroui::kInputAcceptMenu), 0}] = {1, 40};
    g_bindings[{int(kestroui::kInputAcceptMenu), 1}] = {1, 4};
    g_bindings[{int(kestroui::kInputBackMenu), 0}] = {1, 106};
    g_bindings[{int(kestroui::kInputToggleMenu), 0}] = {1, 41};
    g_bindings[{int(kestroui::kInputApplyMenu), 0}] = {1, 9};
    kestroui::UiInputQueries queries;
    queries.is_single_player_only = single_player_only;
    queries.get_default_keyboard_profile = keyboard_profile;
    queries.get_default_controller_profile = controller_profile;
    queries.get_binding_slot = binding_slot;
    queries.get_binding_text = binding_text;
    kestroui::set_ui_input_queries(queries);
    in_modal([&] {
        modal_->set_menu_action(
            kestroui::MenuAction::Apply, [] {}, "Apply");
        modal_->set_menu_action(
            kestroui::MenuAction::Accept, [] {}, "Pick");
        modal_->set_menu_action(
            kestroui::MenuAction::Accept, [] {}, "Choose");  // replaces
        modal_->set_menu_action(
            kestroui::MenuAction::Toggle, [] {}, "");  // no prompt
        modal_->open();
    });
    draw_frame(target_);  // the labels take their texts
    EXPECT_EQ(text_of(modal_->get_prompt_bar()->get_rml_element()), "Choose:[40][4]Apply:[9]");

    // Outside single-player mode with nobody in player 0's slot the row is empty.
    queries.is_single_player_only = nullptr;
    queries.get_player_slot_kind = no_player;
    kestroui::set_ui_input_queries(queries);
    in_modal([&] { modal_->refresh_prompts(); });
    draw_frame(target_);
    EXPECT_EQ(text_of(modal_->get_prompt_bar()->get_rml_element()), "");
}

TEST_F(UiModalTest, FooterCarriesThePagesBottomCorners) {
    in_modal([&] {
        auto* page = modal_->get_context().create_element<kestroui::ConfigPage>(modal_->get_body(), 0u);
        Rml::Element* rml = page->get_rml_element();
        auto radius = [&] { return rml->GetProperty<float>("border-bottom-left-radius"); };
        const float rounded = radius();
        EXPECT_GT(rounded, 0.0f);
        page->show_footer();
        EXPECT_EQ(radius(), 0.0f);
        page->hide_footer();
        EXPECT_EQ(radius(), rounded);
    });
}

TEST_F(UiModalTest, IconButtonsSizeTheirCircleAndIcon) {
    struct Case {
        int size;
        float inner, radius, icon;
    };
    for (const Case& c : {Case{56, 53.8f, 26.9f, 32}, Case{20, 17.8f, 8.9f, 16}, Case{72, 69.8f, 34.9f, 40}}) {
        in_modal([&] {
            auto* button = modal_->get_context().create_element<kestroui::IconButton>(
                modal_->get_header()->right, "icons/Quit.svg", kestroui::ButtonStyle::Danger, c.size);
            Rml::Element* rml = button->get_rml_element();
            auto local = [&](Rml::PropertyId id) { return rml->GetLocalProperty(id)->Get<float>(); };
            EXPECT_FLOAT_EQ(local(Rml::PropertyId::Width), c.inner) << c.size;
            EXPECT_FLOAT_EQ(local(Rml::PropertyId::MaxHeight), c.inner) << c.size;
            EXPECT_FLOAT_EQ(local(Rml::PropertyId::BorderTopLeftRadius), c.radius) << c.size;
            EXPECT_FLOAT_EQ(button->get_icon()->get_rml_element()->GetLocalProperty(Rml::PropertyId::Width)->Get<float>(),
                            c.icon)
                << c.size;
        });
    }
}

TEST_F(UiModalTest, ADisabledIconButtonIgnoresHoverAndClicks) {
    int pressed = 0;
    kestroui::IconButton* button = nullptr;
    in_modal([&] {
        button = modal_->get_context().create_element<kestroui::IconButton>(modal_->get_header()->right, "icons/Reset.svg",
                                                                            kestroui::ButtonStyle::Warning, 56);
        button->add_pressed_callback([&] { pressed++; });
        button->set_enabled(false);
        modal_->open();
    });
    draw_frame(target_);
    Rml::Element* rml = button->get_rml_element();
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = int(rml->GetAbsoluteLeft() + rml->GetOffsetWidth() / 2);
    event.motion.y = int(rml->GetAbsoluteTop() + rml->GetOffsetHeight() / 2);
    kestroui::queue_event(event);
    event = {};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    kestroui::queue_event(event);
    event.type = SDL_MOUSEBUTTONUP;
    kestroui::queue_event(event);
    draw_frame(target_);
    EXPECT_EQ(pressed, 0);
    EXPECT_FALSE(button->is_style_enabled("hover"));
    in_modal([&] { button->set_enabled(true); });
    draw_frame(target_);
    event = {};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    kestroui::queue_event(event);
    event.type = SDL_MOUSEBUTTONUP;
    kestroui::queue_event(event);
    draw_frame(target_);
    EXPECT_EQ(pressed, 1);
}

TEST_F(UiModalTest, TabbedModalPicture) {
    in_modal([&] {
        for (const char* icon : {"icons/Quit.svg", "icons/Reset.svg", "icons/X.svg"}) {
            modal_->get_context().create_element<kestroui::IconButton>(modal_->get_header()->right, icon,
                                                                       kestroui::ButtonStyle::Tertiary, 56);
        }
    });
    in_modal([&] { modal_->open(); });
    Target target = make_target(1280, 720);
    draw_frame(target);
    EXPECT_TRUE(matches_golden(draw_frame(target), "tabbed_modal", 8, 300));
}

}  // namespace

// --- the settings modal --------------------------------------------------------------

namespace {

// The icon buttons of the settings modal's header, left to right.
std::vector<kestroui::Element*> header_buttons() {
    std::vector<kestroui::Element*> buttons;
    for (kestroui::Element* child : cfg::get_modal().get_header()->right->get_children())
        if (child->get_type_name() == "IconButton") buttons.push_back(child);
    return buttons;
}

}  // namespace

TEST_F(UiPromptTest, SettingsModalNeedsTheConfigsAndIsBuiltOnce) {
    // The UI started before the configs were read: no settings yet.
    EXPECT_FALSE(cfg::has_modal());
    const auto message = [](auto&& fn) {
        try {
            fn();
        } catch (const std::runtime_error& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([] { cfg::open_modal(); }), "Config modal has not been initialized.");
    EXPECT_EQ(message([] { cfg::get_modal_context_id(); }), "Config modal has not been initialized.");
    EXPECT_EQ(message([] { cfg::set_tab("general"); }), "No tab with ID 'general' has been added to the config modal.");
    EXPECT_EQ(message([] { cfg::init_modal(); }),
              "Configurations have not been loaded. Call kestroui::config::finalize() first.");
    general_config();
    cfg::finalize();
    cfg::init_modal();
    ASSERT_TRUE(cfg::has_modal());
    EXPECT_EQ(message([] { cfg::init_modal(); }), "Config modal has already been initialized.");
    // Without a restart action: Quit and close only.
    EXPECT_EQ(header_buttons().size(), 2u);
}

class UiSettingsModalTest : public UiPromptTest {
protected:
    void SetUp() override {
        UiFrameTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        general_config();
        graphics_ = &cfg::create_graphics_tab("Graphics");
        cfg::create_sound_tab("Sound");
        if (with_restart_) kestroui::set_restart_game_callback([this] { restarts_++; });
        cfg::finalize();
        init_ui();  // builds the modal
        state().mouse_active = false;
        target_ = make_target(1280, 720);
        draw_frame(target_);
    }
    void TearDown() override {
        if (!have_display()) return;
        kestro::reset_start_state();
        UiPromptTest::TearDown();
    }

    ContextId modal() { return cfg::get_modal_context_id(); }
    bool modal_shown() { return kestroui::is_context_shown(modal()); }
    void open_on(const std::string& tab) {
        cfg::set_tab(tab);
        cfg::open_modal();
        draw_frame(target_);
        draw_frame(target_);
    }
    std::string prompt_text() { return text_of(prompt().get_document()); }
    // A pending change of the first graphics option with several choices.
    std::string change_graphics() {
        for (const auto& option : graphics_->get_schema().options) {
            if (option.type != kestro::config::ConfigOptionType::Enum || option.hidden) continue;
            const auto& choices = std::get<kestro::config::ConfigOptionEnumData>(option.data).options;
            if (choices.size() < 2) continue;
            const auto current = std::get<std::uint32_t>(graphics_->get_option_value(option.id));
            graphics_->set_option_value(option.id, current == choices[0].value ? choices[1].value : choices[0].value);
            return option.id;
        }
        ADD_FAILURE() << "no graphics choice to change";
        return "";
    }
    bool close_modal() {
        modal().open();
        const bool closed = cfg::get_modal().close();
        modal().close();
        draw_frame(target_);
        return closed;
    }

    kestro::config::Config* graphics_ = nullptr;
    bool with_restart_ = false;
    int restarts_ = 0;
};

TEST_F(UiSettingsModalTest, UnappliedGraphicsChangesAskBeforeTheModalCloses) {
    for (const char* answer : {"Discard", "Apply"}) {
        SCOPED_TRACE(answer);
        open_on("graphics");
        ASSERT_TRUE(modal_shown());
        const std::string id = change_graphics();
        const kestro::config::ConfigValue pending = graphics_->get_temp_option_value(id);
        const kestro::config::ConfigValue applied = graphics_->get_option_value(id);
        state().mouse_active = false;  // the answer's click switched to the mouse
        EXPECT_FALSE(close_modal());
        EXPECT_TRUE(modal_shown());
        ASSERT_TRUE(kestroui::is_context_shown(prompt()));
        EXPECT_NE(prompt_text().find("Graphics options have unapplied changes."), std::string::npos);
        EXPECT_NE(prompt_text().find("Would you like to apply or discard the changes?"), std::string::npos);
        EXPECT_EQ(focused_text(), "Discard");
        fs::remove(graphics_->get_file_path());
        click_button(answer);
        EXPECT_FALSE(modal_shown());
        EXPECT_FALSE(graphics_->is_dirty());
        if (std::string(answer) == "Apply") {
            EXPECT_EQ(graphics_->get_option_value(id), pending);
            EXPECT_TRUE(fs::exists(graphics_->get_file_path()));
        } else {
            EXPECT_EQ(graphics_->get_option_value(id), applied);
            EXPECT_EQ(graphics_->get_temp_option_value(id), applied);
            EXPECT_FALSE(fs::exists(graphics_->get_file_path()));
        }
    }
}

TEST_F(UiSettingsModalTest, ATabSwitchWaitsBehindTheSamePrompt) {
    open_on("graphics");
    change_graphics();
    modal().open();
    cfg::set_tab("general");
    modal().close();
    draw_frame(target_);
    ASSERT_TRUE(kestroui::is_context_shown(prompt()));
    EXPECT_NE(prompt_text().find("Graphics options have unapplied changes."), std::string::npos);
    click_button("Apply");
    EXPECT_TRUE(modal_shown());
    EXPECT_EQ(cfg::get_modal().get_selected_tab(), 1);
}

TEST_F(UiSettingsModalTest, LeavingGeneralWritesItsFileAndPagesShowTheirConfig) {
    open_on("general");
    modal().open();
    auto* body = cfg::get_modal().get_body();
    ASSERT_EQ(body->get_children().size(), 1u);
    auto* page = dynamic_cast<kestroui::ConfigPageOptionsMenu*>(body->get_children()[0]);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->get_option_elements().size(), general_config().get_schema().options.size());
    EXPECT_EQ(page->get_apply_button(), nullptr);
    modal().close();
    fs::remove(general_config().get_file_path());  // (re)opening checks the tab in
    modal().open();
    cfg::set_tab("sound");
    modal().close();
    EXPECT_TRUE(fs::exists(general_config().get_file_path()));
}

TEST_F(UiSettingsModalTest, QuitBeforeAGameStartsQuitsWithoutAPrompt) {
    open_on("general");
    const std::vector<kestroui::Element*> buttons = header_buttons();
    ASSERT_EQ(buttons.size(), 2u);
    click_element(buttons[0]->get_rml_element());
    EXPECT_EQ(kestro::runtime_state().exit_flag.load(), 1);
    EXPECT_FALSE(kestroui::is_context_shown(prompt()));
}

class UiSettingsModalRestartTest : public UiSettingsModalTest {
protected:
    void SetUp() override {
        with_restart_ = true;
        UiSettingsModalTest::SetUp();
    }
};

TEST_F(UiSettingsModalRestartTest, ResetBeforeAGameStartsRestartsWithoutAPromptAndXCloses) {
    open_on("general");
    const std::vector<kestroui::Element*> buttons = header_buttons();
    ASSERT_EQ(buttons.size(), 3u);
    click_element(buttons[1]->get_rml_element());
    EXPECT_EQ(restarts_, 1);
    EXPECT_FALSE(kestroui::is_context_shown(prompt()));
    click_element(buttons[2]->get_rml_element());
    EXPECT_FALSE(modal_shown());
}

TEST_F(UiSettingsModalTest, EscapeOpensTheModalOnlyInAGameAndClosesIt) {
    const auto press_escape = [&] {
        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = SDLK_ESCAPE;
        event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        kestroui::queue_event(event);
        draw_frame(target_);
        draw_frame(target_);
    };
    press_escape();
    EXPECT_FALSE(modal_shown());
    kestro::runtime_state().start_state.store(1);
    press_escape();
    EXPECT_TRUE(modal_shown());
    press_escape();
    EXPECT_FALSE(modal_shown());
}

TEST_F(UiSettingsModalTest, TabPictures) {
    // The pictures start from the defaults, at the pulse's start.
    open_on("general");
    EXPECT_TRUE(matches_golden(draw_frame(target_), "settings_general", 8, 400));
    modal().open();
    cfg::set_tab("graphics");
    modal().close();
    draw_frame(target_);
    change_graphics();
    draw_frame(target_);
    EXPECT_TRUE(matches_golden(draw_frame(target_), "settings_graphics_pending", 8, 400));
    modal().open();
    cfg::set_tab("sound");
    modal().close();
    draw_frame(target_);
    ASSERT_TRUE(kestroui::is_context_shown(prompt()));  // the pending change asks first
    click_button("Discard");
    state().mouse_active = false;
    modal().open();
    cfg::set_tab("sound");
    modal().close();
    draw_frame(target_);
    EXPECT_TRUE(matches_golden(draw_frame(target_), "settings_sound", 8, 400));
}
