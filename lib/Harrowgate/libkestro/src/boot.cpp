// The boot: what the console's boot code and the cartridge did before the
// game's first instruction, run on the Game Start Thread for each start request.
#include <cstdio>
#include <optional>
#include <string>

#include "kestro/errors.h"
#include "kestro/guest_memory.h"
#include "kestro/mod_loader.h"
#include "kestro/rom.h"
#include "kestro/runtime_start.h"
#include "kestro/runtime_state.h"
#include "kestro/saves.h"
#include "kestro/sections.h"
#include "tidewright/threads.h"

namespace kestro {

namespace {

constexpr std::uint32_t kCartridgeBase = 0x10000000u;
// The main segment: 1 MiB from ROM offset 0x1000.
constexpr std::uint32_t kMainSegmentRom = 0x1000u;
constexpr std::uint32_t kMainSegmentSize = 0x100000u;
constexpr std::uint32_t kPatchDataAddress = 0x80801000u;

// Boot variables the console's boot code leaves for the game.
constexpr std::uint32_t kTvTypeAddress = 0x80000300u;
constexpr std::uint32_t kRomBaseAddress = 0x80000308u;  // with the reset type after it
constexpr std::uint32_t kMemSizeAddress = 0x80000318u;
constexpr std::uint32_t kTvTypeNtsc = 1;
constexpr std::uint32_t kRomBase = 0xB0000000u;
constexpr std::uint32_t kResetTypeCold = 0;
constexpr std::uint32_t kMemSize = 0x00800000u;

// Playing on could never be kept: the start goes back to the launcher and no
// existing save is touched.
const char* const kSaveFolderMessage =
    "Failed to create the save folder. Check your file permissions and whether the save folder has been moved to "
    "Dropbox or similar, as this can cause issues. The game was not started, so that no progress is lost.";

// FR clear: each odd floating-point register is the high half of the even
// slot before it (the layout init_context sets up).
void set_fr_clear(GuestCpuContext* ctx) {
    GuestCpuContext fresh;
    init_context(fresh);
    ctx->f_odd = reinterpret_cast<std::uint8_t*>(ctx) + (fresh.f_odd - reinterpret_cast<std::uint8_t*>(&fresh));
    ctx->mips3_float_mode = 0;
}

std::optional<std::string> current_game() {
    RuntimeState& s = runtime_state();
    std::lock_guard lock(s.current_game_mutex);
    return s.current_game_id;
}

std::string current_game_mode() {
    RuntimeState& s = runtime_state();
    std::lock_guard lock(s.current_game_mutex);
    return s.current_game_mode_id;
}

bool quit_requested() {
    // Sequentially consistent, paired with request_quit: a quit that came
    // before the start state went back to waiting is seen here, and one that
    // comes after finds the state waiting and releases the thread itself.
    return (runtime_state().exit_flag.load() & 1u) != 0;
}

// Gives the start back to the launcher after a start that cannot go on; a quit
// meanwhile (even from the message box) ends the thread as a quit before a start.
bool abandon_start(const char* message) {
    show_error_message(message);
    reset_start_state();
    return quit_requested();
}

}  // namespace

std::string format_mod_load_errors(const std::vector<ModLoadErrorDetails>& errors) {
    RuntimeState& s = runtime_state();
    std::string text = "Error loading mods:\n\n";
    for (const ModLoadErrorDetails& error : errors) {
        std::optional<mods::ModDetails> details;
        {
            std::lock_guard lock(s.mod_context_mutex);
            details = s.mod_context.get_mod_details(error.mod_id);
        }
        text += details ? details->display_name : error.mod_id;
        text += ": ";
        text += mods::describe_mod_load_error(error.error);
        if (!error.detail.empty()) text += " (" + error.detail + ")";
        text += "\n";
    }
    return text;
}

void copy_rom_to_rdram(std::uint8_t* rdram, std::uint64_t guest_address, std::uint32_t cartridge_address,
                       std::uint64_t length) {
    const std::span<const std::uint8_t> image = get_rom_image();
    const std::uint32_t dest = static_cast<std::uint32_t>(guest_address);
    if (!guest_range_ok(dest, static_cast<std::size_t>(length))) {
        std::fprintf(stderr, "ROM copy to 0x%08X of 0x%llX bytes lies outside guest memory\n", dest,
                     static_cast<unsigned long long>(length));
        return;
    }
    const std::uint64_t start = cartridge_address - kCartridgeBase;
    // What the image holds of the range; the rest is zero.
    const std::uint64_t available = start < image.size() ? image.size() - start : 0;
    const std::uint64_t from_image = length < available ? length : available;
    copy_to_guest(rdram, dest, image.data() + (from_image ? start : 0), static_cast<std::size_t>(from_image));
    fill_guest(rdram, dest + static_cast<std::uint32_t>(from_image), 0, static_cast<std::size_t>(length - from_image));
}

bool run_game_when_started(std::uint8_t* rdram, GuestCpuContext* ctx) {
    RuntimeState& s = runtime_state();
    if (wait_for_start() != StartState::StartRequested) return true;

    // A quit at the very moment of the start clears the game: end as for a quit.
    const std::optional<std::string> game_id = current_game();
    if (!game_id) return true;
    const auto entry_it = s.games.find(*game_id);
    if (entry_it == s.games.end()) return abandon_start("The game to start is not registered.");
    const GameEntry& entry = entry_it->second;

    // Without the image there is nothing to boot: give the start back.
    if (!load_stored_rom(*game_id)) return abandon_start("Error opening stored ROM! Please restart this program.");

    init_overlays();
    load_overlays(kMainSegmentRom, static_cast<std::uint32_t>(entry.entry_vram), kMainSegmentSize);
    copy_rom_to_rdram(rdram, entry.entry_vram, kCartridgeBase + kMainSegmentRom, kMainSegmentSize);
    copy_patch_data_to_rdram(rdram, kPatchDataAddress);

    set_fr_clear(ctx);

    write_u32(rdram, kTvTypeAddress, kTvTypeNtsc);
    write_u64(rdram, kRomBaseAddress, (std::uint64_t{kRomBase} << 32) | kResetTypeCold);
    write_u32(rdram, kMemSizeAddress, kMemSize);

    if (entry.pre_boot_callback) entry.pre_boot_callback(rdram, ctx);
    if (quit_requested()) return true;

    std::uint32_t mod_heap = kModLoadAddress;
    if (!entry.mod_game_id.empty()) {
        std::uint32_t used_bytes = 0;
        std::vector<ModLoadErrorDetails> errors;
        const std::string game_mode = current_game_mode();
        {
            std::lock_guard lock(s.mod_context_mutex);
            errors = load_mods(s.mod_context, entry, game_mode, rdram, kModLoadAddress, used_bytes);
        }
        if (!errors.empty()) {
            const std::string text = format_mod_load_errors(errors);
            return abandon_start(text.c_str());
        }
        mod_heap = kModLoadAddress + used_bytes;
    }
    init_mod_heap(rdram, mod_heap);

    set_save_type(entry.save_type);
    switch (saves_start(rdram)) {
    case SavesStart::Started: break;
    case SavesStart::NoGame: return true;  // a quit cleared the game
    case SavesStart::FolderFailed: return abandon_start(kSaveFolderMessage);
    }
    if (quit_requested()) return true;

    try {
        entry.entry_func(rdram, ctx);
    } catch (const tidewright::thread_terminated&) {
        // The game ended this thread's part: nothing more to do here.
    }
    return true;
}

}  // namespace kestro
