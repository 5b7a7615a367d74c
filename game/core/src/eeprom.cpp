// The EEPROM manager thread. Clients post one whole-image request at a time
// and wait for its reply; the thread reads the EEPROM once into its cache and
// from then on answers reads from the cache and writes only the blocks that
// differ from it. Every probe and block transfer holds the serial token, so
// the controller thread can use the bus between blocks.
#include "game/core/eeprom.h"

#include <cstdio>

#include "game/core/controller.h"
#include "game/gfx/memory.h"
#include "game/gfx/system.h"
#include "game/gfx/time.h"

namespace game::core {

namespace {

EepromManager manager(const Guest& g, GuestAddr rec) { return g.view<EepromManager>(rec); }
GuestAddr token_queue(const EepromManager& m) {
    return ControllerManager(m.rdram(), m.controller_manager()).serial_token_queue_addr();
}

// A thread that cannot go on is parked for good in the idle loop, as the game
// does; since every later save then hangs without a word, the reason is told
// once on standard error first.
[[noreturn]] void park_for_good(const Guest& g, const char* why) {
    std::fprintf(stderr, "The EEPROM manager stopped: %s. The game can no longer save.\n", why);
    std::fflush(stderr);
    os::run_idle_loop(g);
}

// Posts a request while none is outstanding.
void post_request(Guest& g, GuestAddr rec, u16 code, GuestAddr buffer) {
    const EepromManager m = manager(g, rec);
    if (const u16 pending = m.request_code(); pending != 0) {
        char why[96];
        std::snprintf(why, sizeof why, "a request came while request %u was still outstanding", pending);
        park_for_good(g, why);
    }
    m.set_request_code(code);
    m.set_request_buffer(buffer);
    g.call(os::fn::send_message, m.request_queue_addr(), m.request_code_addr(), os::kBlock);
}

// One block through an EEPROM bridge (read or write), holding the serial
// token, with the transfer noted in the record; 0, or -1 when it failed.
template <class Bridge>
s32 transfer_block(Guest& g, GuestAddr rec, u8 transfer, const Bridge& bridge, u32 block, GuestAddr buffer) {
    const EepromManager m = manager(g, rec);
    g.call(fn::eeprom_take_token, rec);
    m.set_transfer(transfer);
    const s32 r = g.call(bridge, m.token(), block, buffer);
    m.set_transfer(0);
    g.call(fn::eeprom_give_token, rec);
    return r == 0 ? 0 : -1;
}

// The guest frame of the thread and of eeprom_wait: the received message.
constexpr u32 kMessageFrame = 0x20;
constexpr u32 kMessageLocal = 0x18;

}  // namespace

// --- the serial token --------------------------------------------------------------------

static void eeprom_take_token(Guest& g, GuestAddr rec) {
    const EepromManager m = manager(g, rec);
    g.call(os::fn::recv_message, token_queue(m), m.token_addr(), os::kBlock);
}
GAME_ENTRY(8007CDA0, eeprom_take_token)

static void eeprom_give_token(Guest& g, GuestAddr rec) {
    const EepromManager m = manager(g, rec);
    g.call(os::fn::send_message, token_queue(m), m.token(), os::kBlock);
    m.set_token(0);
}
GAME_ENTRY(8007CDCC, eeprom_give_token)

// An EEPROM of another type than the game expects (or none) parks the thread:
// it never serves a request.
static void eeprom_probe_type(Guest& g, GuestAddr rec) {
    const EepromManager m = manager(g, rec);
    g.call(fn::eeprom_take_token, rec);
    m.set_transfer(kEepromTransferRead);
    const s32 found = g.call(os::fn::eeprom_probe, m.token());
    m.set_transfer(0);
    g.call(fn::eeprom_give_token, rec);
    if (found < 0 || found > 2 || static_cast<u32>(found) != m.type()) {
        char why[96];
        std::snprintf(why, sizeof why, "the EEPROM probe answered %d where type %u was expected", found, m.type());
        park_for_good(g, why);
    }
}
GAME_ENTRY(8007CDFC, eeprom_probe_type)

// --- set-up -------------------------------------------------------------------------------

static void eeprom_manager_init(Guest& g, GuestAddr rec, GuestAddr controller_manager, u32 type, GuestAddr cache) {
    g.call(gfx::fn::zero_bytes, rec, static_cast<s32>(EepromManager::kSize));
    const EepromManager m = manager(g, rec);
    m.set_controller_manager(controller_manager);
    m.set_cache(cache);
    m.set_type(static_cast<u8>(type));
    m.set_block_count(g.read_u16(kEepromBlockCounts + 2 * (type & 0xFFu)));
}
GAME_ENTRY(8007CF50, eeprom_manager_init)

static void start_eeprom_manager(Guest& g, GuestAddr rec, GuestAddr controller_manager, u32 type, GuestAddr cache, s32 id,
                                 s32 priority, GuestAddr stack_pointer) {
    g.call(fn::eeprom_manager_init, rec, controller_manager, type, cache);
    const EepromManager m = manager(g, rec);
    g.call(os::fn::create_message_queue, m.request_queue_addr(), m.request_slots_addr(0), 4);
    g.call(os::fn::create_message_queue, m.reply_queue_addr(), m.reply_slot_addr(), 1);
    g.call(os::fn::create_thread, m.thread_addr(), id, fn::eeprom_thread.vram, rec, stack_pointer, priority);
    g.call(os::fn::start_thread, m.thread_addr());
}
GAME_ENTRY(8007D488, start_eeprom_manager)

// --- block transfers ---------------------------------------------------------------------

static s32 eeprom_read_block(Guest& g, GuestAddr rec, u32 block, GuestAddr buffer) {
    return transfer_block(g, rec, kEepromTransferRead, os::fn::eeprom_read, block, buffer);
}
GAME_ENTRY(8007CFB0, eeprom_read_block)

// A written block is followed by a pause of 15 ms, without the token.
static s32 eeprom_write_block(Guest& g, GuestAddr rec, u32 block, GuestAddr buffer) {
    if (transfer_block(g, rec, kEepromTransferWrite, os::fn::eeprom_write, block, buffer) != 0) return -1;
    const u64 ticks = g.call(os::fn::div_u64, g.call(os::fn::mul_64, g.get(gfx::kClockRate), u64{15}), u64{1000});
    g.call(gfx::fn::sleep_ticks, ticks);
    return 0;
}
GAME_ENTRY(8007D0B0, eeprom_write_block)

// --- whole images -------------------------------------------------------------------------

// The first read fills the cache from the EEPROM; every read is then answered
// from the cache.
static s32 eeprom_read_image(Guest& g, GuestAddr rec, GuestAddr dest) {
    const EepromManager m = manager(g, rec);
    if (m.type() == 0) return -1;
    if (!m.cache_valid()) {
        for (u32 k = 0; k < m.block_count(); ++k)
            if (g.call(fn::eeprom_read_block, rec, k, m.cache() + kEepromBlockSize * k) != 0) return -1;
        m.set_cache_valid(1);
    }
    g.call(gfx::fn::move_bytes, m.cache(), dest, kEepromBlockSize * m.block_count());
    return 0;
}
GAME_ENTRY(8007D2C4, eeprom_read_image)

// Writes the blocks that differ from the cache and keeps the cache in step. A
// write before the cache was ever filled is refused.
static s32 eeprom_write_image(Guest& g, GuestAddr rec, GuestAddr src) {
    const EepromManager m = manager(g, rec);
    if (m.type() == 0 || !m.cache_valid()) return -1;
    for (u32 k = 0; k < m.block_count(); ++k) {
        const GuestAddr from = src + kEepromBlockSize * k;
        const GuestAddr cached = m.cache() + kEepromBlockSize * k;
        if (g.read_u32(from) == g.read_u32(cached) && g.read_u32(from + 4) == g.read_u32(cached + 4)) continue;
        if (g.call(fn::eeprom_write_block, rec, k, from) != 0) return -1;
        g.write_u32(cached, g.read_u32(from));
        g.write_u32(cached + 4, g.read_u32(from + 4));
    }
    return 0;
}
GAME_ENTRY(8007D1EC, eeprom_write_image)

// --- the thread and its clients -----------------------------------------------------------

static void eeprom_thread(Guest& g, GuestAddr rec) {
    const EepromManager m = manager(g, rec);
    g.call(fn::eeprom_probe_type, rec);
    GuestFrame frame(g, kMessageFrame);
    const GuestAddr message = frame.at(kMessageLocal);
    for (;;) {
        g.call(os::fn::recv_message, m.request_queue_addr(), message, os::kBlock);
        const GuestAddr request = g.read_u32(message);
        s32 reply;
        switch (g.read_u16(request)) {
        case kEepromReadImage: reply = g.call(fn::eeprom_read_image, rec, g.read_u32(request + 4)); break;
        case kEepromWriteImage: reply = g.call(fn::eeprom_write_image, rec, g.read_u32(request + 4)); break;
        case kEepromStop: return;
        default: continue;  // no reply
        }
        g.call(os::fn::send_message, m.reply_queue_addr(), static_cast<u32>(reply), os::kBlock);
    }
}
GAME_ENTRY(8007D380, eeprom_thread)

static s32 eeprom_wait(Guest& g, GuestAddr rec) {
    const EepromManager m = manager(g, rec);
    GuestFrame frame(g, kMessageFrame);
    const GuestAddr message = frame.at(kMessageLocal);
    g.call(os::fn::recv_message, m.reply_queue_addr(), message, os::kBlock);
    m.set_request_code(0);
    return g.read_s32(message);
}
GAME_ENTRY(8007D508, eeprom_wait)

static void eeprom_request_read(Guest& g, GuestAddr rec, GuestAddr dest) { post_request(g, rec, kEepromReadImage, dest); }
GAME_ENTRY(8007D540, eeprom_request_read)

static void eeprom_request_write(Guest& g, GuestAddr rec, GuestAddr src) { post_request(g, rec, kEepromWriteImage, src); }
GAME_ENTRY(8007D590, eeprom_request_write)

}  // namespace game::core
