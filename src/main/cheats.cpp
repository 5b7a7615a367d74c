#include "cheats.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <utility>
#include <variant>

#include "kestro/guest_memory.h"
#include "kestroui/config/config.h"
#include "kestroui/config/config_registry.h"
#include "kestroui/ui/prompt.h"

namespace velmoran {

namespace {

using kestro::config::ConfigValue;
using kestro::config::OptionChangeContext;

// The guest locations the built-in codes touch: the hero colour word's low
// byte (the colour option's byte write), one health word per colour, the byte
// of the colours still in play and the trial-course halfwords the game keeps in
// its save data.
constexpr std::uint32_t kHeroColourCode = 0x800F8DB3u;

// Writes land in 0x80082000..0x807FFFFF only; 0x80000400..0x80081FFF is the
// game's code, which codes cannot change here (it is native code).
constexpr std::uint32_t kWriteStart = 0x082000, kWriteEnd = 0x800000;
constexpr std::uint32_t kCodeStart = 0x000400, kCodeEnd = 0x082000;
constexpr std::uint32_t kReadEnd = 0x800000;

std::vector<CodeList> make_cheat_lists() {
    std::vector<CheatCode> health;
    for (std::uint32_t colour = 0; colour < 8; ++colour) health.push_back(cheat_code(0x800F8DB7u + 4 * colour, 0x0008));
    return {
        {"cheat_black_white_tavik",
         "Black and White Tavik",
         "Black Tavik and White Tavik are always there to pick, without finding their eggs in 2-1 and 3-2 (or losing "
         "them when they lose all their health). They join on the next Select Tavik screen.",
         {cheat_code(0x010F8DF7u, 0x00C0)}},
        {"cheat_infinite_health", "Infinite Health",
         "Every Tavik's health flower stays full. (The pause-screen code \"hold L, A, B, A, C-Up, Left\" that lists give "
         "for invincibility isn't in the game.)",
         health},
        {"cheat_any_course",
         "Choose Any Course",
         "Ambrel mode lets you pick any of the four courses on each page, not just the ones you've opened.",
         {cheat_code(0x800F895Bu, 0x0003)}},
        {"cheat_all_trial_courses",
         "Open All Trial Courses",
         "Every course is open in Trial mode. The game saves this with your progress, so the courses stay open after "
         "turning it off.",
         {cheat_code(0x810F8E5Cu, 0x7FFF), cheat_code(0x810F8E5Eu, 0xFFFFFFFFu)}},
    };
}

std::vector<CodeList> make_hack_lists() {
    std::vector<CodeList> lists = {
        {"gs_infinite_lives",
         "Infinite Lives (All Taviks)",
         "800F8DF7 00FF. Every Tavik stays, Black and White Tavik included.",
         {cheat_code(0x800F8DF7u, 0x00FF)}},
    };
    const char* const colours[] = {"Green", "Red", "Yellow", "Dark Blue", "Light Blue", "Pink", "White", "Black"};
    const char* const ids[] = {"green", "red", "yellow", "dark_blue", "light_blue", "pink", "white", "black"};
    for (std::uint32_t colour = 0; colour < 8; ++colour) {
        const std::uint32_t address = 0x800F8DB7u + 4 * colour;
        char text[16];
        std::snprintf(text, sizeof text, "%08X 0008", address);
        lists.push_back({std::string("gs_health_") + ids[colour],
                         std::string("Infinite Health: ") + colours[colour] + " Tavik",
                         text,
                         {cheat_code(address, 0x0008)}});
    }
    lists.push_back({"gs_all_fruit",
                     "All Fruit (GameShark Button)",
                     "880F89D3 001E. Fills the fruit count (30, the end of a level) when you press the GameShark Button "
                     "under Custom Codes.",
                     {cheat_code(0x880F89D3u, 0x001E)}});
    lists.push_back({"gs_no_sound", "No Sound", "801DCB9E 0001", {cheat_code(0x801DCB9Eu, 0x0001)}});
    lists.push_back({"gs_low_jump", "Tavik Can't Jump Very High", "810F8994 0100", {cheat_code(0x810F8994u, 0x0100)}});
    lists.push_back(
        {"gs_main_menu_line", "Small Line Across Screen at Main Menu", "80144892 FFFF", {cheat_code(0x80144892u, 0xFFFF)}});
    return lists;
}

// A code as the per-frame pass takes it: a byte write inside the window
// (most codes) carries its host offset into guest memory, so the pass stores
// it at once; any other code goes the general way.
struct PassCode {
    std::uint32_t address_word;
    std::uint32_t host_byte;  // the byte's host offset, for a plain byte write
    std::uint16_t value;
    bool plain_byte;
};

struct CheatState {
    const std::vector<CodeList> cheats = make_cheat_lists();
    const std::vector<CodeList> hacks = make_hack_lists();
    // Written by the thread that changes a setting, read only by
    // rebuild_active_codes on that thread.
    std::vector<bool> cheat_enabled = std::vector<bool>(cheats.size());
    std::vector<bool> hack_enabled = std::vector<bool>(hacks.size());
    std::uint32_t colour = 0;
    // Guards the two code lists: a pass never sees a half-built list.
    std::mutex mutex;
    std::vector<CheatCode> custom_codes;
    std::vector<CheatCode> active_codes;
    // The active codes as the pass reads them, built with the list.
    std::vector<PassCode> pass_codes;
    std::atomic<std::uint8_t> button_pressed{0};
    CheatPrompt prompt;
};

CheatState& state() {
    static CheatState s;
    return s;
}

void show_prompt(const std::string& header, const std::string& text, const std::string& button) {
    const CheatPrompt& prompt = state().prompt;
    if (prompt) prompt(header, text, button);
    else kestroui::open_info_prompt(header, text, button, [] {});
}

void add_code_lists(kestro::config::Config& config, const std::vector<CodeList>& lists, std::vector<bool>& flags) {
    for (std::size_t i = 0; i < lists.size(); ++i) {
        config.add_bool_option(lists[i].id, lists[i].name, lists[i].description, false, false);
        config.add_option_change_callback(lists[i].id, [i, &flags](ConfigValue value, ConfigValue, OptionChangeContext) {
            flags[i] = std::get<bool>(value);
            rebuild_active_codes();
        });
    }
}

bool is_hex_or_mark(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == '?'; }

std::vector<std::string> tokens_of(const std::string& text) {
    std::vector<std::string> tokens;
    std::string current;
    for (const char c : text) {
        if (is_hex_or_mark(c)) {
            current += c;
        } else if (!current.empty()) {
            tokens.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) tokens.push_back(std::move(current));
    return tokens;
}

bool changes_game_code(std::uint32_t address_word) {
    const std::uint32_t type = address_word >> 24, offset = address_word & 0xFFFFFF;
    const bool write = type == 0x80 || type == 0x81 || type == 0xA0 || type == 0xA1 || type == 0x88 || type == 0x89;
    return write && offset >= kCodeStart && offset < kCodeEnd;
}

bool in_write_window(std::uint32_t offset) { return offset - kWriteStart < kWriteEnd - kWriteStart; }

// Guest memory from the code's offset; nothing outside the window is touched.
std::uint8_t& guest_byte(std::uint8_t* rdram, std::uint32_t offset) {
    return kestro::mem_u8_ref(rdram, 0x80000000u + offset);
}
std::uint16_t& guest_half(std::uint8_t* rdram, std::uint32_t offset) {
    return kestro::mem_u16_ref(rdram, 0x80000000u + (offset & ~1u));
}

// One write of a code's kind; the repeat and conditional kinds write nothing.
void write_code(std::uint8_t* rdram, std::uint32_t address_word, std::uint16_t value, bool pressed) {
    const std::uint32_t type = address_word >> 24, offset = address_word & 0xFFFFFF;
    if (!in_write_window(offset)) return;
    switch (type) {
    case 0x88:
        if (!pressed) break;
        [[fallthrough]];
    case 0x80:
    case 0xA0: guest_byte(rdram, offset) = static_cast<std::uint8_t>(value); break;
    case 0x89:
        if (!pressed) break;
        [[fallthrough]];
    case 0x81:
    case 0xA1: guest_half(rdram, offset) = value; break;
    case 0x01: guest_byte(rdram, offset) |= static_cast<std::uint8_t>(value); break;
    default: break;
    }
}

// Whether a conditional code lets the next one run; offsets beyond the
// console's memory read as 0.
bool condition_holds(std::uint8_t* rdram, std::uint32_t address_word, std::uint16_t value) {
    const std::uint32_t type = address_word >> 24, offset = address_word & 0xFFFFFF;
    const bool half = (type & 1) != 0;
    std::uint16_t current = 0;
    if (offset < kReadEnd) current = half ? guest_half(rdram, offset) : guest_byte(rdram, offset);
    const bool equal = half ? current == value : current == (value & 0xFF);
    return type < 0xD2 ? equal : !equal;
}

std::uint32_t address_of(CheatCode code) { return static_cast<std::uint32_t>(code); }
std::uint16_t value_of(CheatCode code) { return static_cast<std::uint16_t>(code >> 32); }

}  // namespace

const std::vector<CodeList>& cheat_code_lists() { return state().cheats; }
const std::vector<CodeList>& hack_code_lists() { return state().hacks; }

void set_cheat_prompt(CheatPrompt prompt) { state().prompt = std::move(prompt); }

void velmoran_add_cheat_tabs() {
    CheatState& s = state();
    kestro::config::Config& cheats = kestroui::config::create_config_tab("Cheats", "cheats", false);
    add_code_lists(cheats, s.cheats, s.cheat_enabled);
    const char* const colours[][2] = {{"Off", "Off"},       {"Green", "Green"},        {"Red", "Red"},
                                      {"Yellow", "Yellow"}, {"DarkBlue", "Dark Blue"}, {"LightBlue", "Light Blue"},
                                      {"Pink", "Pink"},     {"White", "White"},        {"Black", "Black"}};
    std::vector<kestro::config::ConfigOptionEnumOption> choices;
    for (std::uint32_t i = 0; i < 9; ++i) choices.push_back({i, colours[i][0], colours[i][1]});
    cheats.add_enum_option("cheat_tavik_colour", "Tavik Colour",
                           "Play as this Tavik in every mode. In Practice it's the colour the game only gives you with a "
                           "trick (pick the Tavik in Trial mode, quit the course, then start Practice). In Ambrel and "
                           "Trial mode it replaces the Tavik you pick.",
                           std::move(choices), 0, false);
    cheats.add_option_change_callback("cheat_tavik_colour", [](ConfigValue value, ConfigValue, OptionChangeContext) {
        state().colour = std::get<std::uint32_t>(value);
        rebuild_active_codes();
    });

    kestro::config::Config& hacks = kestroui::config::create_config_tab("Hacks", "hacks", false);
    add_code_lists(hacks, s.hacks, s.hack_enabled);
    hacks.add_string_option(
        "custom_codes", "Custom Codes",
        "GameShark codes of your own: an 8-digit address and a 4-digit value each, separated by spaces, commas or "
        "semicolons (for example <kestro-color primary>800F895F 0063; 810F8994 0100</kestro-color>). Codes are applied "
        "every frame, as a GameShark does. Codes that change the game's own code (most \"infinite eggs\" or \"walk "
        "through enemies\" codes) can't work in this version and are skipped. 88 and 89 codes are written when you "
        "press the GameShark Button.",
        "", false);
    hacks.add_option_change_callback("custom_codes", parse_custom_codes);
    kestroui::config::add_option_button("custom_codes", "GameShark Button", press_gameshark_button);
}

void rebuild_active_codes() {
    CheatState& s = state();
    std::lock_guard lock(s.mutex);
    s.active_codes.clear();
    if (s.colour != 0) s.active_codes.push_back(cheat_code(kHeroColourCode, s.colour - 1));
    for (std::size_t i = 0; i < s.cheats.size(); ++i)
        if (s.cheat_enabled[i])
            s.active_codes.insert(s.active_codes.end(), s.cheats[i].codes.begin(), s.cheats[i].codes.end());
    for (std::size_t i = 0; i < s.hacks.size(); ++i)
        if (s.hack_enabled[i]) s.active_codes.insert(s.active_codes.end(), s.hacks[i].codes.begin(), s.hacks[i].codes.end());
    s.active_codes.insert(s.active_codes.end(), s.custom_codes.begin(), s.custom_codes.end());
    s.pass_codes.clear();
    for (const CheatCode code : s.active_codes) {
        const std::uint32_t address_word = address_of(code), offset = address_word & 0xFFFFFF;
        const bool plain_byte = ((address_word >> 24) | 0x20) == 0xA0 && in_write_window(offset);  // 0x80, 0xA0
        // Where mem_u8_ref finds the byte: its guest offset with the low bits flipped.
        const std::uint32_t host_byte = kestro::guest_offset(0x80000000u + offset) ^ 3u;
        s.pass_codes.push_back({address_word, host_byte, value_of(code), plain_byte});
    }
}

void parse_custom_codes(const ConfigValue& new_value, const ConfigValue&, OptionChangeContext context) {
    const std::vector<std::string> tokens = tokens_of(std::get<std::string>(new_value));
    std::vector<CheatCode> codes;
    std::vector<std::string> problems;
    for (std::size_t i = 0; i + 1 < tokens.size();) {
        const std::string& address = tokens[i];
        const std::string& value = tokens[i + 1];
        if (address.size() != 8 || value.size() != 4) {
            ++i;
            continue;
        }
        i += 2;
        const std::string typed = address + " " + value;
        if (typed.find('?') != std::string::npos) {
            problems.push_back(typed + " (replace ?? with a value)");
            continue;
        }
        const auto address_word = static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
        const auto value_half = static_cast<std::uint32_t>(std::stoul(value, nullptr, 16));
        // Such a code stays in the list: it writes nothing, but still counts as
        // the code a conditional or repeat code before it acts on.
        if (changes_game_code(address_word)) problems.push_back(typed + " (changes the game's code)");
        codes.push_back(cheat_code(address_word, value_half));
    }
    {
        std::lock_guard lock(state().mutex);
        state().custom_codes = std::move(codes);
    }
    rebuild_active_codes();
    if (context == OptionChangeContext::Load || problems.empty()) return;
    std::string text = "These codes can't be used:";
    for (const std::string& line : problems) text += "<br/>" + line;
    show_prompt("Custom Codes", text, "OK");
}

void press_gameshark_button() { state().button_pressed.exchange(1); }

void apply_cheat_codes(std::uint8_t* rdram, kestro::GuestCpuContext*) {
    CheatState& s = state();
    const bool pressed = (s.button_pressed.exchange(0) & 1) != 0;
    std::lock_guard lock(s.mutex);
    const PassCode* codes = s.pass_codes.data();
    const std::size_t count = s.pass_codes.size();
    for (std::size_t i = 0; i < count; ++i) {
        const PassCode& code = codes[i];
        if (code.plain_byte) {
            rdram[code.host_byte] = static_cast<std::uint8_t>(code.value);
            continue;
        }
        const std::uint32_t address_word = code.address_word;
        const std::uint16_t value = code.value;
        const std::uint32_t type = address_word >> 24;
        if (type >= 0xD0 && type <= 0xD3) {
            if (!condition_holds(rdram, address_word, value)) ++i;  // skips the next code
        } else if (type == 0x50) {
            if (i + 1 >= count) continue;
            std::uint32_t a = codes[i + 1].address_word;
            std::uint16_t v = codes[i + 1].value;
            const std::uint32_t repeats = (address_word >> 8) & 0xFF, step = address_word & 0xFF;
            for (std::uint32_t n = 0; n < repeats; ++n) {
                write_code(rdram, a, v, pressed);
                a += step;
                v = static_cast<std::uint16_t>(v + value);
            }
            ++i;  // the repeated code
        } else {
            write_code(rdram, address_word, value, pressed);
        }
    }
}

std::vector<CheatCode> active_cheat_codes() {
    std::lock_guard lock(state().mutex);
    return state().active_codes;
}

}  // namespace velmoran
