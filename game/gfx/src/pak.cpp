// The controller-pak page routines.
#include "game/gfx/pak.h"

#include "game/gfx/memory.h"
#include "game/native_hooks.h"

namespace game::gfx {

namespace {

// An accessory call through the port's hook; without a port there is no
// accessory, and the call answers 1 as the port's stubs do.
template <class... A>
s32 accessory(const Guest& g, NativeHook hook, A... args) {
    if (!hook) return 1;
    return abi::call_function<s32, A...>(hook, g.rdram, g.ctx, args...);
}
s32 select_bank(const Guest& g, const PakFs& fs) { return accessory(g, native_hooks().pak_access_stub_c, fs.addr()); }
s32 read_block(const Guest& g, const PakFs& fs, u32 block, GuestAddr buffer) {
    return accessory(g, native_hooks().pak_access_stub_a, fs.queue(), fs.channel(), block, buffer);
}
s32 write_block(const Guest& g, const PakFs& fs, u32 block, GuestAddr buffer) {
    return accessory(g, native_hooks().pak_access_stub_b, fs.queue(), fs.channel(), block, buffer, 0u);
}

GuestAddr entry_addr(GuestAddr inode, u32 page) { return inode + 2 * page; }

// Writes a page's eight blocks from one 32-byte block, in the page's bank;
// answers the final bank selection, or the first when it fails. Only the
// allocation calls it, directly.
s32 pak_clear_page(const Guest& g, GuestAddr fs_addr, u32 page, GuestAddr block, u8 bank) {
    const PakFs fs = g.view<PakFs>(fs_addr);
    fs.set_bank(bank);
    if (const s32 r = select_bank(g, fs); r != 0) return r;
    for (u32 b = 0; b < kPakBlocksPerPage; ++b)
        if (write_block(g, fs, page * kPakBlocksPerPage + b, block) != 0) break;
    fs.set_bank(0);
    return select_bank(g, fs);
}

}  // namespace

static s32 pak_alloc_pages(Guest& g, GuestAddr fs_addr, GuestAddr inode, s32 wanted, GuestAddr first_out, u8 bank,
                           GuestAddr taken_out, GuestAddr last_out) {
    const PakFs fs = g.view<PakFs>(fs_addr);
    const u32 offset = bank != 0 ? 1u : static_cast<u32>(fs.inode_start());
    u32 j = offset;
    while (j < kPakPages && g.read_u16(entry_addr(inode, j)) != kPakFreePage) ++j;
    if (j >= kPakPages) {
        g.write_u32(first_out, static_cast<u32>(-1));
        return 0;
    }
    GuestFrame frame(g, 0x58);
    const GuestAddr zeros = frame.at(0x30);
    for (u32 i = 0; i < kPakBlockBytes; i += 4) g.write_u32(zeros + i, 0);
    const u32 first = j;
    s32 taken = 1;
    g.write_u32(taken_out, 1);
    u32 previous = j++;
    for (; wanted > taken && j < kPakPages; ++j) {
        if (g.read_u16(entry_addr(inode, j)) != kPakFreePage) continue;
        g.write_u16(entry_addr(inode, previous), static_cast<u16>(u32{bank} << 8 | j));
        if (const s32 r = pak_clear_page(g, fs_addr, previous, zeros, bank); r != 0) return r;
        previous = j;
        g.write_u32(taken_out, static_cast<u32>(++taken));
    }
    g.write_u32(first_out, first);
    if (j == kPakPages && taken < wanted) {
        g.write_u32(last_out, previous);
        return 0;
    }
    g.write_u16(entry_addr(inode, previous), kPakLastPage);
    const s32 r = pak_clear_page(g, fs_addr, previous, zeros, bank);
    g.write_u32(last_out, 0);
    return r;
}
GAME_ENTRY(80087FD4, pak_alloc_pages)

static s32 pak_id_checksum(Guest& g, GuestAddr block, GuestAddr sum_addr, GuestAddr inverse_addr) {
    u16 sum = 0, inverse = 0;
    g.write_u16(sum_addr, 0);
    g.write_u16(inverse_addr, 0);
    for (u32 i = 0; i < 28; i += 2) {
        const u16 w = g.read_u16(block + i);
        sum = static_cast<u16>(sum + w);
        inverse = static_cast<u16>(inverse + static_cast<u16>(~w));
    }
    g.write_u16(sum_addr, sum);
    g.write_u16(inverse_addr, inverse);
    return 0;
}
GAME_ENTRY(8008842C, pak_id_checksum)

// Frees a file's chain from its start page, summing each page. An entry
// names its page by a byte while an inode page has 128 entries: the console
// followed a chain to a page of 128 or more and wrote past the inode page;
// such a page is inconsistent and nothing of it is touched.
static s32 pak_release_pages(Guest& g, GuestAddr fs_addr, GuestAddr inode, u8 start, GuestAddr sum, u8 bank,
                             GuestAddr entry_out, s32 flag) {
    const PakFs fs = g.view<PakFs>(fs_addr);
    if (start >= kPakPages) return kPakInconsistent;
    u16 next = g.read_u16(entry_addr(inode, start));
    const u32 relevant_bank = next == kPakLastPage ? u32{bank} : u32{next} >> 8;
    const u32 offset = relevant_bank != 0 ? 1u : static_cast<u32>(fs.inode_start());
    if ((next & 0xFFu) < offset && next != kPakLastPage) return kPakInconsistent;
    g.write_u16(entry_out, next);
    if (flag == 1) g.write_u16(entry_addr(inode, start), kPakFreePage);
    if (const s32 r = g.call(fn::pak_page_sum, fs_addr, start, sum, bank); r != 0) return r;
    if (next == kPakLastPage) return 0;
    while (s32{next} >= fs.inode_start()) {
        const u32 page = next & 0xFFu;
        if (page >= kPakPages) return kPakInconsistent;
        next = g.read_u16(entry_addr(inode, page));
        g.write_u16(entry_addr(inode, page), kPakFreePage);
        if (const s32 r = g.call(fn::pak_page_sum, fs_addr, static_cast<u8>(page), sum, bank); r != 0) return r;
        if ((u32{next} >> 8) != bank) break;
    }
    g.write_u16(entry_out, next);
    return 0;
}
GAME_ENTRY(8008C840, pak_release_pages)

static s32 pak_page_sum(Guest& g, GuestAddr fs_addr, u8 page, GuestAddr sum, u8 bank) {
    const PakFs fs = g.view<PakFs>(fs_addr);
    fs.set_bank(bank);
    if (const s32 r = select_bank(g, fs); r != 0) return r;
    GuestFrame frame(g, 0x48);
    const GuestAddr buffer = frame.at(0x20);
    for (u32 b = 0; b < kPakBlocksPerPage; ++b) {
        if (const s32 r = read_block(g, fs, u32{page} * kPakBlocksPerPage + b, buffer); r != 0) {
            fs.set_bank(0);
            select_bank(g, fs);
            return r;
        }
        g.write_u16(sum, static_cast<u16>(g.read_u16(sum) + g.call(fn::sum_bytes, buffer, s32{kPakBlockBytes})));
    }
    fs.set_bank(0);
    return select_bank(g, fs);
}
GAME_ENTRY(8008CA88, pak_page_sum)

}  // namespace game::gfx
