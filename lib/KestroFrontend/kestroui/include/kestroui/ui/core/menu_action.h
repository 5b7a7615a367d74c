#pragma once
// The UI's six menu actions with the game input the player binds to each and
// the key that stands for it in the UI core: Return Accept, F Apply, F15 Back,
// Escape Toggle, F16 TabLeft, F17 TabRight.
#include <cstdint>

#include "kestroui/ui/core/event.h"

namespace kestroui {

// The game input numbers of the menu inputs, and the "no input" value.
inline constexpr std::uint32_t kInputToggleMenu = 18;
inline constexpr std::uint32_t kInputAcceptMenu = 19;
inline constexpr std::uint32_t kInputBackMenu = 20;
inline constexpr std::uint32_t kInputApplyMenu = 21;
inline constexpr std::uint32_t kInputTabLeftMenu = 22;
inline constexpr std::uint32_t kInputTabRightMenu = 23;
inline constexpr std::uint32_t kNoGameInput = 24;

struct MenuActionRow {
    MenuAction action;
    std::uint32_t game_input;
    std::int32_t sdl_keycode;
    int key_identifier;  // the UI core's
};

// The rows in their fixed order (Accept, Apply, Back, Toggle, TabLeft, TabRight).
const MenuActionRow (&menu_action_rows())[6];

// The game input bound to the action; kNoGameInput for a value not in the table.
std::uint32_t get_menu_action_input(MenuAction action);
// The action whose key has the UI core key identifier, or None.
MenuAction get_menu_action_for_key(int key_identifier);

}  // namespace kestroui
