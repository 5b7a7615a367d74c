#pragma once
// Built-in cheats and the player's own GameShark codes. The Cheats and Hacks
// settings tabs hold one on/off option per built-in code list, the hero colour
// and the custom codes; every change rebuilds one list of active codes, which
// the game's display thread writes into guest memory once per shown frame, as
// a GameShark cartridge would.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kestro/config_value.h"
#include "kestro/cpu_context.h"

namespace kestro::config {
enum class OptionChangeContext : std::uint32_t;
}

namespace velmoran {

// One code: bits 0-31 the address word (bits 24-31 the code type, bits 0-23
// the offset of the guest address from 0x80000000), bits 32-63 the value, of
// which only the low 16 (halfword codes) or 8 bits (byte codes) count.
using CheatCode = std::uint64_t;
constexpr CheatCode cheat_code(std::uint32_t address_word, std::uint32_t value) {
    return std::uint64_t{value} << 32 | address_word;
}

// One row of a built-in table: an option of its tab and the codes it turns on.
struct CodeList {
    std::string id;
    std::string name;
    std::string description;
    std::vector<CheatCode> codes;
};

// The rows of the Cheats tab and of the Hacks tab, in tab order.
const std::vector<CodeList>& cheat_code_lists();
const std::vector<CodeList>& hack_code_lists();

// Builds the Cheats tab (its code lists and the hero colour) and the Hacks tab
// (its code lists, the custom codes and their "GameShark Button"), each with
// its config; call once, before the settings files are loaded.
void velmoran_add_cheat_tabs();

// Builds the active list afresh from the switched-on rows, the hero colour and
// the custom codes: the colour's code first, then the Cheats rows, the Hacks
// rows and the custom codes, each in its own order.
void rebuild_active_codes();

// The change callback of "custom_codes": takes the codes out of the text and,
// after a change by the player, names the codes that cannot work.
void parse_custom_codes(const kestro::config::ConfigValue& new_value, const kestro::config::ConfigValue& old_value,
                        kestro::config::OptionChangeContext context);

// The "GameShark Button": the next pass of apply_cheat_codes writes the codes
// of types 0x88 and 0x89 once.
void press_gameshark_button();

// The native hook the display thread calls once per shown frame: writes the
// active codes into guest memory. Reads no register and changes none.
void apply_cheat_codes(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);

// A copy of the active list, as the next pass will write it.
std::vector<CheatCode> active_cheat_codes();

// How the problems with the player's codes are shown: header, text and the
// one button's label. The program shows the UI's information prompt.
using CheatPrompt = std::function<void(const std::string& header, const std::string& text, const std::string& button)>;
void set_cheat_prompt(CheatPrompt prompt);

}  // namespace velmoran
