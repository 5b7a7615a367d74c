#pragma once
// The launcher, the program's first screen: the program's name, its version
// in the bottom-left corner and the menu of the game the program carries,
// from which the player hands over a ROM, opens the settings, picks a game
// mode and starts the game or quits. It lives in a UI context of its own; the
// draw hook shows it on every frame on which nothing else is shown and no
// game has started.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "kestro/game_entry.h"
#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/core/element.h"
#include "kestroui/ui/elements/basic.h"
#include "kestroui/ui/elements/game_option.h"

namespace kestroui {

class GameModeMenu;

// Encoded image bytes that someone else owns; empty when there are none.
using ByteSpan = std::span<const std::uint8_t>;

class GameOptionsMenu : public Element {
public:
    GameOptionsMenu(ResourceId id, Element* parent, const std::string& game_id, const std::string& mod_game_id,
                    const std::string& display_name, ByteSpan thumbnail, GameOptionsMenuLayout layout);
    ~GameOptionsMenu() override;
    std::string_view get_type_name() const override { return "GameOptionsMenu"; }

    GameOption* add_option(const std::string& text, std::function<void()> callback);
    // The first entry: "Start Game" once a valid ROM is stored, else "Load ROM".
    GameOption* add_start_game_or_load_rom_option(const std::string& load_rom_text, const std::string& start_game_text);
    GameOption* add_setup_controls_option(const std::string& text);
    GameOption* add_settings_option(const std::string& text);
    GameOption* add_mods_option(const std::string& text);
    GameOption* add_exit_option(const std::string& text);
    // "Load ROM", "Controls", "Settings", "Mods" and "Exit".
    void add_default_options();

    const std::vector<GameOption*>& get_options() const { return options_; }
    GameOption* get_start_game_or_load_rom_option() const { return start_game_or_load_rom_option_; }
    bool is_rom_valid() const { return rom_valid_; }

private:
    void start_or_load(GameOption* option, const std::string& start_game_text);
    // Runs the open-file dialog and the ROM check; the callback learns
    // whether a valid ROM is now stored.
    void select_rom(const std::function<void(bool)>& callback);
    std::function<void()> settings_action(const std::string& tab_id);

    std::vector<GameOption*> options_;
    GameOption* start_game_or_load_rom_option_ = nullptr;
    std::string game_id_;
    std::string mod_game_id_;
    std::string display_name_;
    ByteSpan thumbnail_;
    bool rom_valid_ = false;
    GameOptionsMenuLayout layout_;
};

class LauncherMenu : public Element {
public:
    LauncherMenu(ResourceId id, Element* parent, ContextId context);
    ~LauncherMenu() override;
    std::string_view get_type_name() const override { return "LauncherMenu"; }

    // Builds the game's menu in the menu area; the launcher has one.
    GameOptionsMenu* set_game_options_menu(const std::string& game_id, const std::string& mod_game_id,
                                           const std::string& display_name, ByteSpan thumbnail,
                                           GameOptionsMenuLayout layout);
    // Hides the game's menu behind the game mode menu, made on first use.
    void open_game_mode_menu(const std::string& game_id, const std::string& display_name, ByteSpan thumbnail);
    // The menu of the first game of the game table, centred.
    void default_setup();

    GameOptionsMenu* get_game_options_menu() const { return game_options_menu_; }
    GameModeMenu* get_game_mode_menu() const { return game_mode_menu_; }
    Label* get_version_label() const { return version_label_; }

private:
    Element* background_ = nullptr;
    Element* menu_container_ = nullptr;
    Label* version_label_ = nullptr;
    Element* title_wrapper_ = nullptr;
    GameOptionsMenu* game_options_menu_ = nullptr;
    GameModeMenu* game_mode_menu_ = nullptr;
};

// The port's game table, handed over at start-up (the UI does not link the
// port). The launcher shows the first game; a UI started without a table (a
// tool, a test of the frame) has no launcher.
void set_game_table(std::vector<kestro::GameEntry> games);
const std::vector<kestro::GameEntry>& get_game_table();

// Builds the launcher once, in a context of its own; nothing without a game table.
void init_launcher_menu();
// The launcher's context; null while there is no launcher.
ContextId get_launcher_context_id();
// The launcher element; null while there is no launcher.
LauncherMenu* get_launcher_menu();
// The draw hook's per-frame call while the launcher is shown.
void update_launcher_menu();

}  // namespace kestroui
