#include "kestroui/ui/menus/launcher.h"

#include <stdexcept>

#include "kestro/app_folder.h"
#include "kestro/mods.h"
#include "kestro/rom.h"
#include "kestro/runtime_state.h"
#include "kestroui/config/config_registry.h"
#include "kestroui/program_config.h"
#include "kestroui/ui/core/document.h"
#include "kestroui/ui/menus/game_mod_id.h"
#include "kestroui/ui/menus/game_mode_menu.h"
#include "kestroui/ui/prompt.h"
#include "kestroui/ui/shown_contexts.h"

namespace kestroui {

namespace {

std::vector<kestro::GameEntry> g_game_table;
ContextId g_launcher_context;
LauncherMenu* g_launcher = nullptr;

// The message shown for a ROM the check refused; null for none.
const char* rom_check_message(kestro::RomCheckResult result) {
    using kestro::RomCheckResult;
    switch (result) {
    case RomCheckResult::FileUnreadable: return "Failed to open ROM file.";
    case RomCheckResult::NotARom: return "This is not a valid ROM file.";
    case RomCheckResult::WrongGame: return "This ROM is not the correct game.";
    case RomCheckResult::UnsupportedGame: return "This game isn't supported yet.";
    case RomCheckResult::WrongVersion:
        return "This ROM is the correct game, but the wrong version.\n"
               "This project requires the NTSC-U N64 version of the game.";
    case RomCheckResult::UnknownGame: return "An unknown error has occurred.";
    // The right ROM that could not be copied into the app folder is not
    // stored: the player must hear why the launcher still asks for one.
    case RomCheckResult::StoreFailed: return "The ROM is correct, but it could not be saved in the app folder.";
    default: return nullptr;
    }
}

// Whether this build knows the hash of the game's supported ROM; without it
// every ROM is refused, and the player must hear that it is the build's doing.
bool rom_hash_known(const std::string& game_id) {
    for (const kestro::GameEntry& game : g_game_table)
        if (game.game_id == game_id) return game.rom_hash != 0;
    return true;
}

constexpr const char* kUncheckableRomMessage =
    "This ROM can't be checked: this build was made without the supported ROM's hash.";

// Said when zenity, which shows the file dialogs, cannot be run.
void tell_file_dialog_unavailable() {
    open_info_prompt("The file dialog could not be opened",
                     "Velmoran opens files with the program zenity, which could not be started. Install zenity, or "
                     "give the ROM on the command line:\nvelmoran --rom <file>",
                     "OK", {});
}

}  // namespace

// --- the game's menu -----------------------------------------------------------------

GameOptionsMenu::GameOptionsMenu(ResourceId id, Element* parent, const std::string& game_id, const std::string& mod_game_id,
                                 const std::string& display_name, ByteSpan thumbnail, GameOptionsMenuLayout layout)
    : Element(id, parent, 0, "div", false),
      game_id_(game_id),
      mod_game_id_(mod_game_id),
      display_name_(display_name),
      thumbnail_(thumbnail),
      rom_valid_(kestro::is_rom_available_for_game(game_id)),
      layout_(layout) {
    set_position(Position::Absolute);
    set_display(Display::Flex);
    set_height_auto();
    set_width(50, Unit::Percent);
    set_flex_direction(FlexDirection::Column);
    set_gap(8, Unit::Dp);
    set_align_items(AlignItems::Center);
    set_as_navigation_container(NavigationType::Vertical);
    set_nav_wrapping(true);
    switch (layout) {
    case GameOptionsMenuLayout::Left:
        set_left(24, Unit::Dp);
        set_bottom(24, Unit::Dp);
        break;
    case GameOptionsMenuLayout::Center:
        set_left(50, Unit::Percent);
        set_bottom(25, Unit::Percent);
        set_translate_2d(-50, 0, Unit::Percent);
        break;
    case GameOptionsMenuLayout::Right:
        set_right(24, Unit::Dp);
        set_bottom(24, Unit::Dp);
        break;
    }
}

GameOptionsMenu::~GameOptionsMenu() = default;

GameOption* GameOptionsMenu::add_option(const std::string& text, std::function<void()> callback) {
    GameOption* option = get_current_context().create_element<GameOption>(this, text, std::move(callback), layout_);
    options_.push_back(option);
    return option;
}

GameOption* GameOptionsMenu::add_start_game_or_load_rom_option(const std::string& load_rom_text,
                                                               const std::string& start_game_text) {
    GameOption* option = add_option(rom_valid_ ? start_game_text : load_rom_text, {});
    option->set_as_primary_focus(true);
    get_current_context().set_autofocus_element(option);
    option->set_pressed_callback([this, option, start_game_text] { start_or_load(option, start_game_text); });
    start_game_or_load_rom_option_ = option;
    return option;
}

void GameOptionsMenu::start_or_load(GameOption* option, const std::string& start_game_text) {
    if (rom_valid_) {
        update_game_mod_id(mod_game_id_);
        if (kestro::mods_count_game_mode_mods(mod_game_id_, false) > 0) {
            g_launcher->open_game_mode_menu(game_id_, display_name_, thumbnail_);
        } else {
            kestro::start_game(game_id_, "");
            hide_all_contexts();
        }
        return;
    }
    // Loading a ROM never starts the game: the player presses the entry again.
    select_rom([this, option, start_game_text](bool valid) {
        if (!valid) return;
        rom_valid_ = true;
        const bool opened = g_launcher_context.open_if_not_already();
        option->set_name(start_game_text);
        if (opened) g_launcher_context.close();
    });
}

void GameOptionsMenu::select_rom(const std::function<void(bool)>& callback) {
    open_file_dialog(
        [&](bool chosen, const std::filesystem::path& path) {
            if (!chosen) {
                callback(false);
                return;
            }
            const kestro::RomCheckResult result = kestro::select_rom_for_game(path, game_id_);
            if (result == kestro::RomCheckResult::Ok) {
                callback(true);
                return;
            }
            const bool uncheckable =
                (result == kestro::RomCheckResult::WrongGame || result == kestro::RomCheckResult::UnsupportedGame ||
                 result == kestro::RomCheckResult::WrongVersion) &&
                !rom_hash_known(game_id_);
            if (uncheckable) message_box(kUncheckableRomMessage);
            else if (const char* message = rom_check_message(result)) message_box(message);
            callback(false);
        },
        tell_file_dialog_unavailable);
}

std::function<void()> GameOptionsMenu::settings_action(const std::string& tab_id) {
    return [this, tab_id] {
        update_game_mod_id(mod_game_id_);
        config::set_tab(tab_id);
        hide_all_contexts();
        config::open_modal();
    };
}

GameOption* GameOptionsMenu::add_setup_controls_option(const std::string& text) {
    return add_option(text, settings_action("controls"));
}

GameOption* GameOptionsMenu::add_settings_option(const std::string& text) {
    return add_option(text, settings_action("general"));
}

GameOption* GameOptionsMenu::add_mods_option(const std::string& text) { return add_option(text, settings_action("mods")); }

GameOption* GameOptionsMenu::add_exit_option(const std::string& text) {
    return add_option(text, [] { kestro::request_quit(); });
}

void GameOptionsMenu::add_default_options() {
    add_start_game_or_load_rom_option("Load ROM", "Start Game");
    add_setup_controls_option("Controls");
    add_settings_option("Settings");
    add_mods_option("Mods");
    add_exit_option("Exit");
}

// --- the launcher --------------------------------------------------------------------

LauncherMenu::LauncherMenu(ResourceId id, Element* parent, ContextId context) : Element(id, parent, 0, "div", false) {
    set_position(Position::Relative);
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);
    set_background_color(theme::Color::Background1, -1);

    background_ = context.create_tagged_element(this, 0, "div", false);
    background_->set_position(Position::Absolute);
    background_->set_top(0, Unit::Dp);
    background_->set_left(0, Unit::Dp);
    background_->set_height(100, Unit::Percent);
    background_->set_width(100, Unit::Percent);

    title_wrapper_ = context.create_tagged_element(this, 0, "div", false);
    title_wrapper_->set_position(Position::Absolute);
    title_wrapper_->set_top(25, Unit::Percent);
    title_wrapper_->set_left(50, Unit::Percent);
    title_wrapper_->set_translate_2d(-50, -50, Unit::Percent);
    title_wrapper_->set_width_auto();
    title_wrapper_->set_height_auto();
    Label* title =
        context.create_element<Label>(title_wrapper_, programconfig::get_program_name(), theme::Typography::Header1);
    title->set_color(theme::Color::Primary, -1);

    menu_container_ = context.create_tagged_element(this, 0, "div", false);
    menu_container_->set_position(Position::Absolute);
    menu_container_->set_inset(24, Unit::Dp);

    version_label_ =
        context.create_element<Label>(this, "v" + kestro::to_string(kestro::get_project_version()), LabelStyle::Normal);
    version_label_->set_position(Position::Absolute);
    version_label_->set_bottom(4, Unit::Dp);
    version_label_->set_left(4, Unit::Dp);
}

LauncherMenu::~LauncherMenu() = default;

GameOptionsMenu* LauncherMenu::set_game_options_menu(const std::string& game_id, const std::string& mod_game_id,
                                                     const std::string& display_name, ByteSpan thumbnail,
                                                     GameOptionsMenuLayout layout) {
    game_options_menu_ = get_current_context().create_element<GameOptionsMenu>(menu_container_, game_id, mod_game_id,
                                                                               display_name, thumbnail, layout);
    update_game_mod_id(mod_game_id);
    return game_options_menu_;
}

void LauncherMenu::open_game_mode_menu(const std::string& game_id, const std::string& display_name, ByteSpan thumbnail) {
    game_options_menu_->hide();
    if (game_mode_menu_ == nullptr) game_mode_menu_ = get_current_context().create_element<GameModeMenu>(this);
    game_mode_menu_->set_game(game_id, display_name, thumbnail);
}

void LauncherMenu::default_setup() {
    if (g_game_table.empty()) throw std::runtime_error("The launcher needs a game table with at least one game.");
    const kestro::GameEntry& game = g_game_table.front();
    set_game_options_menu(game.game_id, game.mod_game_id, game.display_name, game.thumbnail, GameOptionsMenuLayout::Center)
        ->add_default_options();
}

// --- process-wide --------------------------------------------------------------------

void set_game_table(std::vector<kestro::GameEntry> games) { g_game_table = std::move(games); }

const std::vector<kestro::GameEntry>& get_game_table() { return g_game_table; }

void init_launcher_menu() {
    // A UI taken down and started again builds a new launcher; the old one
    // went with its context.
    g_launcher = nullptr;
    g_launcher_context = ContextId::null();
    if (g_game_table.empty()) return;
    const ContextId context = create_context();
    context.open();
    g_launcher_context = context;
    g_launcher = context.create_element<LauncherMenu>(context.get_root_element(), context);
    g_launcher->default_setup();
    context.close();
}

ContextId get_launcher_context_id() { return g_launcher_context.exists() ? g_launcher_context : ContextId::null(); }

LauncherMenu* get_launcher_menu() { return g_launcher_context.exists() ? g_launcher : nullptr; }

void update_launcher_menu() {
    // Nothing happens per frame yet; the context is opened as every
    // per-frame entry point does.
    const ContextId context = get_launcher_context_id();
    if (context == ContextId::null()) return;
    context.open();
    context.close();
}

}  // namespace kestroui
