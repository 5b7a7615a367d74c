#include "kestroui/ui/prompt.h"

#include <mutex>

#include "kestro/runtime_state.h"
#include "kestroui/ui/core/document.h"
#include "kestroui/ui/elements/basic.h"
#include "kestroui/ui/shown_contexts.h"
#include "kestroui/ui/ui_state.h"

namespace kestroui {

namespace {

enum ButtonIndex { kConfirm = 0, kCancel = 1, kThird = 2 };

// The locks are always taken in one order: the UI mutex, the prompt's context,
// then the prompt lock. No action runs with the prompt lock held.
struct Prompt {
    ContextId context;
    Label* header = nullptr;
    Label* content = nullptr;
    Element* button_row = nullptr;
    Button* buttons[3] = {nullptr, nullptr, nullptr};
    std::function<void()> actions[3];
    std::mutex lock;
};

Prompt g_prompt;
std::function<void()> g_restart_action;

void press(int index) {
    std::function<void()> action;
    {
        std::lock_guard guard(g_prompt.lock);
        action = std::move(g_prompt.actions[index]);
        g_prompt.actions[index] = nullptr;
    }
    if (action) action();
    hide_context(g_prompt.context);
}

// Which buttons a prompt shows.
struct Layout {
    bool confirm;
    bool third;
    bool cancel;
};

// Fills the prompt with the calling thread's context closed meanwhile, then
// shows it or, when it was shown, calls the replaced cancel action.
void fill_prompt(const std::string& header, const std::string& content, const Layout& layout, const std::string (&texts)[3],
                 std::function<void()> (&actions)[3], const ButtonStyle (&styles)[3], int focused) {
    std::function<void()> replaced;
    const ContextId previous = try_close_current_context();
    g_prompt.context.open();
    {
        std::lock_guard guard(g_prompt.lock);
        replaced = std::move(g_prompt.actions[kCancel]);
        g_prompt.header->set_text(header);
        g_prompt.content->set_text(content);
        const bool any = layout.confirm || layout.third || layout.cancel;
        g_prompt.button_row->set_display(any ? Display::Flex : Display::None);
        // Spread apart, a lone button would stand at the left; it belongs at the right.
        const int count = int(layout.confirm) + int(layout.third) + int(layout.cancel);
        g_prompt.button_row->set_justify_content(count == 1 ? JustifyContent::FlexEnd : JustifyContent::SpaceBetween);
        const bool shown[3] = {layout.confirm, layout.cancel, layout.third};
        for (int i = 0; i < 3; i++) {
            g_prompt.buttons[i]->set_display(shown[i] ? Display::Flex : Display::None);
            g_prompt.actions[i] = shown[i] ? std::move(actions[i]) : nullptr;
            if (shown[i]) {
                g_prompt.buttons[i]->set_text(texts[i]);
                g_prompt.buttons[i]->set_style(styles[i]);
            }
        }
    }
    g_prompt.context.set_autofocus_element(g_prompt.buttons[focused]);
    g_prompt.context.close();
    if (!(previous == ContextId::null())) previous.open();

    if (is_context_shown(g_prompt.context)) {
        if (replaced) replaced();
    } else {
        replaced = nullptr;
        show_context(g_prompt.context);
    }
}

}  // namespace

void init_prompt() {
    const ContextId context = create_context();
    context.open();
    Document* root = context.get_root_element();

    Element* outer = context.create_tagged_element(root, 0, "div", false);
    outer->set_display(Display::Flex);
    outer->set_flex_direction(FlexDirection::Column);
    outer->set_background_color(theme::Color::Transparent, -1);

    Element* backdrop = context.create_tagged_element(outer, 0, "div", false);
    backdrop->set_background_color(theme::Color::BGOverlay, -1);
    backdrop->set_position(Position::Absolute);
    backdrop->set_inset(0, Unit::Dp);

    Element* centring = context.create_tagged_element(outer, 0, "div", false);
    centring->set_display(Display::Flex);
    centring->set_position(Position::Absolute);
    centring->set_inset(0, Unit::Dp);
    centring->set_align_items(AlignItems::Center);
    centring->set_justify_content(JustifyContent::Center);

    Element* frame = context.create_tagged_element(centring, 0, "div", false);
    frame->set_display(Display::Flex);
    frame->set_position(Position::Relative);
    frame->set_flex_grow(1);
    frame->set_flex_shrink(1);
    frame->set_flex_basis(100, Unit::Percent);
    frame->set_flex_direction(FlexDirection::Column);
    frame->set_width(100, Unit::Percent);
    frame->set_max_width(700, Unit::Dp);
    frame->set_height_auto();
    frame->set_margin_auto();
    frame->set_border_width(1.1f, Unit::Dp);
    frame->set_border_radius(16, Unit::Dp);
    frame->set_border_color(theme::Color::WhiteA20, -1);
    frame->set_background_color(theme::Color::ModalOverlay, -1);

    Label* header = context.create_element<Label>(frame, LabelStyle::Header);
    header->set_margin(24, Unit::Dp);
    Label* content = context.create_element<Label>(frame, LabelStyle::Normal);
    content->set_margin(24, Unit::Dp);
    content->set_margin_top(0, Unit::Dp);

    Element* row = context.create_tagged_element(frame, 0, "div", false);
    row->set_display(Display::Flex);
    row->set_flex_direction(FlexDirection::Row);
    row->set_as_navigation_container(NavigationType::Horizontal);
    row->set_justify_content(JustifyContent::SpaceBetween);
    row->set_align_items(AlignItems::Center);
    row->set_padding(24, Unit::Dp);
    row->set_border_top_width(1.1f, Unit::Dp);
    row->set_border_top_color(theme::Color::BorderSoft, -1);

    // Built in their order on screen: confirm, third, cancel.
    auto make_button = [&](ButtonStyle style, int index) {
        Button* button = context.create_element<Button>(row, std::string(), style, 72);
        button->set_min_width(185, Unit::Dp);
        button->add_pressed_callback([index] { press(index); });
        return button;
    };
    Button* confirm = make_button(ButtonStyle::Success, kConfirm);
    Button* third = make_button(ButtonStyle::Tertiary, kThird);
    third->set_display(Display::None);
    Button* cancel = make_button(ButtonStyle::Danger, kCancel);
    context.close();

    std::lock_guard guard(g_prompt.lock);
    g_prompt.context = context;
    g_prompt.header = header;
    g_prompt.content = content;
    g_prompt.button_row = row;
    g_prompt.buttons[kConfirm] = confirm;
    g_prompt.buttons[kCancel] = cancel;
    g_prompt.buttons[kThird] = third;
    for (auto& action : g_prompt.actions) action = nullptr;
}

ContextId get_prompt_context_id() { return get_ui_state() != nullptr ? g_prompt.context : ContextId::null(); }

void open_choice_prompt(const std::string& header, const std::string& content, const std::string& confirm_text,
                        const std::string& cancel_text, std::function<void()> confirm_action,
                        std::function<void()> cancel_action, ButtonStyle confirm_style, ButtonStyle cancel_style,
                        int focused) {
    const std::string texts[3] = {confirm_text, cancel_text, ""};
    std::function<void()> actions[3] = {std::move(confirm_action), std::move(cancel_action), nullptr};
    const ButtonStyle styles[3] = {confirm_style, cancel_style, ButtonStyle::Tertiary};
    fill_prompt(header, content, {true, false, true}, texts, actions, styles, focused);
}

void open_three_button_prompt(const std::string& header, const std::string& content, const std::string& confirm_text,
                              const std::string& third_text, const std::string& cancel_text,
                              std::function<void()> confirm_action, std::function<void()> third_action,
                              std::function<void()> cancel_action, ButtonStyle confirm_style, ButtonStyle third_style,
                              ButtonStyle cancel_style, int focused) {
    const std::string texts[3] = {confirm_text, cancel_text, third_text};
    std::function<void()> actions[3] = {std::move(confirm_action), std::move(cancel_action), std::move(third_action)};
    const ButtonStyle styles[3] = {confirm_style, cancel_style, third_style};
    fill_prompt(header, content, {true, true, true}, texts, actions, styles, focused);
}

void open_info_prompt(const std::string& header, const std::string& content, const std::string& button_text,
                      std::function<void()> action, ButtonStyle style) {
    const std::string texts[3] = {"", button_text, ""};
    std::function<void()> actions[3] = {nullptr, std::move(action), nullptr};
    const ButtonStyle styles[3] = {ButtonStyle::Success, style, ButtonStyle::Tertiary};
    fill_prompt(header, content, {false, false, true}, texts, actions, styles, kCancel);
}

void open_notification_prompt(const std::string& header, const std::string& content) {
    const std::string texts[3] = {"", "", ""};
    std::function<void()> actions[3] = {nullptr, nullptr, nullptr};
    const ButtonStyle styles[3] = {ButtonStyle::Success, ButtonStyle::Danger, ButtonStyle::Tertiary};
    fill_prompt(header, content, {false, false, false}, texts, actions, styles, kConfirm);
}

void close_prompt() {
    if (g_prompt.context == ContextId::null() || !is_context_shown(g_prompt.context)) return;
    std::function<void()> cancel;
    {
        std::lock_guard guard(g_prompt.lock);
        cancel = g_prompt.actions[kCancel];  // it stays stored
    }
    if (cancel) cancel();
    hide_context(g_prompt.context);
}

void open_quit_game_prompt() {
    const std::string header = "Are you sure you want to quit?";
    const std::string content = "Any progress since your last save will be lost.";
    if (has_restart_game_callback()) {
        open_three_button_prompt(
            header, content, "Quit", "Restart", "Cancel", [] { kestro::request_quit(); },
            [] { call_restart_game_callback(); }, [] {}, ButtonStyle::Danger, ButtonStyle::Warning, ButtonStyle::Tertiary,
            kCancel);
    } else {
        open_choice_prompt(
            header, content, "Quit", "Cancel", [] { kestro::request_quit(); }, [] {}, ButtonStyle::Danger,
            ButtonStyle::Tertiary, kCancel);
    }
}

void open_restart_game_prompt() {
    open_choice_prompt(
        "Are you sure you want to restart?",
        "The game closes and starts again. Any progress since your last save will be lost.", "Restart", "Cancel",
        [] { call_restart_game_callback(); }, [] {}, ButtonStyle::Warning, ButtonStyle::Tertiary, kCancel);
}

void set_restart_game_callback(std::function<void()> callback) { g_restart_action = std::move(callback); }
bool has_restart_game_callback() { return static_cast<bool>(g_restart_action); }
void call_restart_game_callback() {
    if (g_restart_action) g_restart_action();
}

}  // namespace kestroui
