#include "kestroui/ui/menus/game_mod_id.h"

namespace kestroui {

namespace {
std::string g_game_mod_id;
}

void update_game_mod_id(const std::string& mod_game_id) { g_game_mod_id = mod_game_id; }

const std::string& get_game_mod_id() { return g_game_mod_id; }

}  // namespace kestroui
