#include "kestroui/ui/core/menu_action.h"

#include "uicore/input.h"

namespace kestroui {

namespace {

constexpr std::int32_t kSdlReturn = 13;
constexpr std::int32_t kSdlLetterF = 102;
constexpr std::int32_t kSdlEscape = 27;
constexpr std::int32_t kSdlF15 = 0x4000006A;
constexpr std::int32_t kSdlF16 = 0x4000006B;
constexpr std::int32_t kSdlF17 = 0x4000006C;

constexpr MenuActionRow kRows[6] = {
    {MenuAction::Accept, kInputAcceptMenu, kSdlReturn, Rml::Input::KI_RETURN},
    {MenuAction::Apply, kInputApplyMenu, kSdlLetterF, Rml::Input::KI_F},
    {MenuAction::Back, kInputBackMenu, kSdlF15, Rml::Input::KI_F15},
    {MenuAction::Toggle, kInputToggleMenu, kSdlEscape, Rml::Input::KI_ESCAPE},
    {MenuAction::TabLeft, kInputTabLeftMenu, kSdlF16, Rml::Input::KI_F16},
    {MenuAction::TabRight, kInputTabRightMenu, kSdlF17, Rml::Input::KI_F17},
};

}  // namespace

const MenuActionRow (&menu_action_rows())[6] { return kRows; }

std::uint32_t get_menu_action_input(MenuAction action) {
    for (const MenuActionRow& row : kRows)
        if (row.action == action) return row.game_input;
    return kNoGameInput;
}

MenuAction get_menu_action_for_key(int key_identifier) {
    for (const MenuActionRow& row : kRows)
        if (row.key_identifier == key_identifier) return row.action;
    return MenuAction::None;
}

}  // namespace kestroui
