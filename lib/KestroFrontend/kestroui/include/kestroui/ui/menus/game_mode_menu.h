#pragma once
// The game mode menu: when enabled mods of the game declare a game mode of
// their own, "Start Game" lets the player choose between the game itself and
// each such mod, every entry with its thumbnail and name. Choosing starts the
// game with that game mode; "Go back" (or Back, or the menu key) returns to
// the launcher's menu. The game mode started last is preselected.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "kestroui/ui/core/element.h"
#include "kestroui/ui/elements/basic.h"
#include "kestroui/ui/menus/launcher.h"

namespace kestroui {

class GameModeOption : public Element {
public:
    // game_mode_id: "" for the game itself, else the mod's id.
    GameModeOption(ResourceId id, Element* parent, std::function<void(const std::string&)> on_selected,
                   const std::string& game_mode_id, const std::string& name, const std::string& thumbnail_source);
    ~GameModeOption() override;
    std::string_view get_type_name() const override { return "GameModeOption"; }

    const std::string& get_game_mode_id() const { return game_mode_id_; }
    // The next focus scrolls the entry into view at once instead of smoothly.
    void set_instant_scroll(bool instant) { instant_scroll_ = instant; }
    Image* get_thumbnail_image() const { return thumbnail_image_; }
    Label* get_name_label() const { return name_label_; }
    const Style& get_focus_style() const { return focus_style_; }

protected:
    void process_event(const Event& event) override;

private:
    std::string game_mode_id_;
    std::function<void(const std::string&)> on_selected_;
    Image* thumbnail_image_ = nullptr;
    Element* text_column_ = nullptr;
    Label* name_label_ = nullptr;
    Style hover_style_{ResourceId{}};
    Style focus_style_{ResourceId{}};
    bool instant_scroll_ = false;
};

class GameModeMenu : public Element {
public:
    GameModeMenu(ResourceId id, Element* parent);
    ~GameModeMenu() override;
    std::string_view get_type_name() const override { return "GameModeMenu"; }

    // Shows the menu for the game; its entries are made on the next frame.
    void set_game(const std::string& game_id, const std::string& display_name, ByteSpan thumbnail);
    void make_options();
    // Back to the launcher's menu, its first entry focused.
    void go_back();
    // Starts the game with the chosen game mode and hides every context.
    void start_with_game_mode();

    const std::vector<GameModeOption*>& get_options() const { return options_; }
    const std::string& get_focus_game_mode_id() const { return focus_game_mode_id_; }
    const std::unordered_set<std::string>& get_loaded_thumbnails() const { return loaded_thumbnails_; }
    Element* get_option_list() const { return option_list_; }

    // The source name under which a thumbnail is handed to the UI.
    static std::string game_thumbnail_source(const std::string& game_id);
    static std::string mod_thumbnail_source(const std::string& mod_id);

protected:
    void process_event(const Event& event) override;

private:
    void release_thumbnails();
    // Hands the bytes to the UI under the source name; nothing for none.
    void load_thumbnail(const std::string& source, const std::vector<char>& bytes);

    Element* content_ = nullptr;
    Element* option_list_ = nullptr;
    std::vector<GameModeOption*> options_;
    bool rebuild_requested_ = false;
    std::int32_t focus_countdown_ = 0;
    std::string game_id_;
    std::string display_name_;
    ByteSpan thumbnail_;
    std::string focus_game_mode_id_;
    std::unordered_set<std::string> loaded_thumbnails_;
};

}  // namespace kestroui
