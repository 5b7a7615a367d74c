#pragma once
// The shared prompt: one UI context, made at UI start-up, that asks the player
// with a header, a text and up to three buttons (from left to right confirm,
// third, cancel) over a dimmed backdrop. Opening a prompt while one is shown
// replaces it in place, and the replaced prompt counts as cancelled. Each
// button's action runs once; the cancel action also runs when code closes the
// prompt. Actions run without the prompt's lock and may open prompts.
#include <functional>
#include <string>

#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/elements/button.h"

namespace kestroui {

void init_prompt();
// The prompt's context (null before init_prompt).
ContextId get_prompt_context_id();

// focused: 0 confirm, 1 cancel, 2 third.
void open_choice_prompt(const std::string& header, const std::string& content, const std::string& confirm_text,
                        const std::string& cancel_text, std::function<void()> confirm_action,
                        std::function<void()> cancel_action, ButtonStyle confirm_style = ButtonStyle::Success,
                        ButtonStyle cancel_style = ButtonStyle::Danger, int focused = 0);
void open_three_button_prompt(const std::string& header, const std::string& content, const std::string& confirm_text,
                              const std::string& third_text, const std::string& cancel_text,
                              std::function<void()> confirm_action, std::function<void()> third_action,
                              std::function<void()> cancel_action, ButtonStyle confirm_style, ButtonStyle third_style,
                              ButtonStyle cancel_style, int focused);
// One button, the cancel button.
void open_info_prompt(const std::string& header, const std::string& content, const std::string& button_text,
                      std::function<void()> action, ButtonStyle style = ButtonStyle::Tertiary);
// No buttons: work in progress.
void open_notification_prompt(const std::string& header, const std::string& content);
// Runs the cancel action and hides the prompt, when one is shown.
void close_prompt();

void open_quit_game_prompt();
void open_restart_game_prompt();

void set_restart_game_callback(std::function<void()> callback);
bool has_restart_game_callback();
void call_restart_game_callback();

}  // namespace kestroui
