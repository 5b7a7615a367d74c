// The game heap. Allocation is best fit over the whole list and takes either
// the low end of the chosen block (long-lived data such as overlays gathers at
// the bottom) or its high end (short-lived data gathers at the top). Freed
// blocks merge with free neighbours at once.
#include "game/core/heap.h"

#include "game/core/loader.h"
#include "game/core/memory.h"
#include "game/engine/object_types.h"

namespace game::core {

namespace {

constexpr u32 kHeaderSize = HeapBlock::kSize;

HeapBlock block(const Guest& g, GuestAddr header) { return g.view<HeapBlock>(header); }

// Bytes a block needs for an n-byte request: the header plus n, rounded up to
// 16 (a 0-byte request still takes a 16-byte block).
u32 block_size_for(u32 n) {
    u32 size = n + kHeaderSize;
    if (size & 15u) size = ((size >> 4) << 4) + 16;
    return size;
}

// True for the pointers the heap never looks behind: null, and pointers 16 MB
// or more into their 256 MB segment (mod memory, device addresses).
bool outside_heap_segment(GuestAddr p) { return p == 0 || (p & 0x0FFFFFFFu) >= 0x01000000u; }

}  // namespace

static void heap_init(Guest& g) {
    g.set(var::heap_start, kHeapRegionStart);
    g.set(var::heap_end, kHeapRegionEnd);

    const HeapBlock sentinel = g.get(var::heap_sentinel);
    sentinel.set_magic(kHeapMagic);
    sentinel.set_in_use(1);
    sentinel.set_prev(kHeapRegionStart);
    sentinel.set_next(kHeapRegionStart);
    sentinel.set_size(kHeaderSize);

    const HeapBlock all = block(g, kHeapRegionStart);
    all.set_size(kHeapRegionEnd - kHeapRegionStart);
    all.set_magic(kHeapMagic);
    all.set_in_use(0);
    all.set_prev(sentinel.addr());
    all.set_next(sentinel.addr());
}
GAME_ENTRY(80064BAC, heap_init)

// Cuts the block in two when the back part would be more than 32 bytes: the
// front keeps `front_size` bytes, the back becomes a free block after it.
static GuestAddr heap_split_block(Guest& g, GuestAddr header, u32 front_size) {
    const HeapBlock front = block(g, header);
    const u32 rest = front.size() - front_size;
    if (static_cast<s32>(rest) > 32) {
        const HeapBlock back = block(g, header + front_size);
        back.set_magic(kHeapMagic);
        back.set_in_use(0);
        back.set_prev(header);
        back.set_next(front.next());
        back.set_size(rest);
        block(g, front.next()).set_prev(back.addr());
        front.set_next(back.addr());
        front.set_size(front_size);
    }
    return header;
}
GAME_ENTRY(80064C14, heap_split_block)

static GuestAddr heap_take_front(Guest& g, GuestAddr header, u32 size) {
    g.call(fn::heap_split_block, header, size);
    block(g, header).set_in_use(1);
    return header + kHeaderSize;
}
GAME_ENTRY(80064C8C, heap_take_front)

// Takes the high end of the block: one 16-byte unit more than asked for, so a
// 24-byte request yields 48 bytes of user space there.
static GuestAddr heap_take_back(Guest& g, GuestAddr header, u32 size) {
    const u32 need = (size + 31) & ~15u;
    const HeapBlock whole = block(g, header);
    const s32 rest = static_cast<s32>(whole.size() - need);
    GuestAddr taken = header;
    if (rest >= 32) {
        g.call(fn::heap_split_block, header, static_cast<u32>(rest));
        // A need of 32 bytes or less leaves the block uncut: it is handed out whole.
        if (whole.size() == static_cast<u32>(rest)) taken = whole.next();
    }
    block(g, taken).set_in_use(1);
    return taken + kHeaderSize;
}
GAME_ENTRY(80064CB8, heap_take_back)

static GuestAddr heap_alloc_low(Guest& g, u32 n) {
    const u32 size = block_size_for(n);
    const GuestAddr sentinel = var::heap_sentinel.addr;
    GuestAddr best = 0;
    u32 best_size = 0;
    // Forward: among equal sizes the lowest block wins.
    for (GuestAddr at = block(g, sentinel).next(); at != sentinel; at = block(g, at).next()) {
        const HeapBlock b = block(g, at);
        if (b.in_use() == 0 && b.size() >= size && (best == 0 || b.size() < best_size)) {
            best = at;
            best_size = b.size();
        }
    }
    if (best == 0) return 0;
    return g.call(fn::heap_take_front, best, size);
}
GAME_ENTRY(80064D1C, heap_alloc_low)

static GuestAddr heap_alloc_high(Guest& g, u32 n) {
    const u32 size = block_size_for(n);
    const GuestAddr sentinel = var::heap_sentinel.addr;
    GuestAddr best = 0;
    u32 best_size = 0;
    // Backward: among equal sizes the highest block wins.
    for (GuestAddr at = block(g, sentinel).prev(); at != sentinel; at = block(g, at).prev()) {
        const HeapBlock b = block(g, at);
        if (b.in_use() == 0 && b.size() >= size && (best == 0 || b.size() < best_size)) {
            best = at;
            best_size = b.size();
        }
    }
    if (best == 0) return 0;
    return g.call(fn::heap_take_back, best, size);
}
GAME_ENTRY(80064DD0, heap_alloc_high)

// Frees a user pointer. Null, 16, pointers outside the heap's part of their
// segment and pointers without a live header are ignored.
static void heap_free(Guest& g, GuestAddr p) {
    if (outside_heap_segment(p) || p == kHeaderSize) return;
    HeapBlock freed = block(g, p - kHeaderSize);
    if (freed.in_use() == 0) return;
    if (freed.magic() != kHeapMagic) return;

    const HeapBlock before = block(g, freed.prev());
    if (before.in_use() == 0) {
        const HeapBlock after = block(g, freed.next());
        before.set_next(after.addr());
        after.set_prev(before.addr());
        before.set_size(before.size() + freed.size());
        // The absorbed header would still pass for a live block (in use, right
        // magic): a second free of the same pointer would then splice a block
        // that no longer exists back into the list. Without its magic it is
        // ignored like any foreign pointer.
        freed.set_magic(0);
        freed = before;
    }
    const HeapBlock after = block(g, freed.next());
    if (after.in_use() == 0) {
        const HeapBlock beyond = block(g, after.next());
        freed.set_next(beyond.addr());
        beyond.set_prev(freed.addr());
        freed.set_size(freed.size() + after.size());
    }
    freed.set_in_use(0);
}
GAME_ENTRY(80064E84, heap_free)

static void heap_free_wrapper(Guest& g, GuestAddr p) { g.call(fn::heap_free, p); }
GAME_ENTRY(80064830, heap_free_wrapper)

static void free_and_clear(Guest& g, GuestAddr variable) {
    const GuestAddr p = g.read_u32(variable);
    if (p != 0) g.call(fn::heap_free_wrapper, p);
    g.write_u32(variable, 0);
}
GAME_ENTRY(800648A4, free_and_clear)

// Moves a block to a new one of n bytes. The old size word counts the header,
// so a growing block copies up to 16 bytes past its old user area; they land
// inside the larger new block. An odd n or a failed allocation stops the game
// inside copy_u16.
static GuestAddr heap_realloc(Guest& g, GuestAddr old, u32 n) {
    const u32 old_size = block(g, old - kHeaderSize).size();
    const u32 count = n < old_size ? n : old_size;
    const GuestAddr moved = g.call(fn::heap_alloc_low, n);
    g.call(fn::copy_u16, moved, old, count);
    g.call(fn::heap_free, old);
    return moved;
}
GAME_ENTRY(80064F38, heap_realloc)

// 1 when p looks like a heap user pointer; the in-use flag is not looked at.
static u32 heap_is_block(Guest& g, GuestAddr p) {
    if (outside_heap_segment(p)) return 0;
    if (p < g.get(var::heap_start) || p >= g.get(var::heap_end) - 1) return 0;
    return block(g, p - kHeaderSize).magic() == kHeapMagic ? 1 : 0;
}
GAME_ENTRY(80064F94, heap_is_block)

static u32 heap_used_bytes(Guest& g) {
    const GuestAddr sentinel = var::heap_sentinel.addr;
    u32 used = 0;
    for (GuestAddr at = block(g, sentinel).next(); at != sentinel; at = block(g, at).next())
        if (block(g, at).in_use() != 0) used += block(g, at).size();
    return used;
}
GAME_ENTRY(80064FEC, heap_used_bytes)

// Free headers count as free bytes.
static u32 heap_free_bytes(Guest& g) {
    return (g.get(var::heap_end) - g.get(var::heap_start)) - g.call(fn::heap_used_bytes);
}
GAME_ENTRY(8006502C, heap_free_bytes)

static u32 heap_free_block_count(Guest& g) {
    const GuestAddr sentinel = var::heap_sentinel.addr;
    u32 count = 0;
    for (GuestAddr at = block(g, sentinel).next(); at != sentinel; at = block(g, at).next())
        if (block(g, at).in_use() == 0) ++count;
    return count;
}
GAME_ENTRY(80065060, heap_free_block_count)

static void heap_stats_clear(Guest& g) { g.call(fn::fill_u16, var::heap_stats.addr, HeapStats::kSize, 0); }
GAME_ENTRY(80064B38, heap_stats_clear)

// Describes the heap for a failure report; the overlay manager calls it with
// (0, bytes needed) before it stops the game for want of memory.
static void heap_record_stats(Guest& g, u32 pointer, u32 requested) {
    const HeapStats stats = g.get(var::heap_stats);
    stats.set_pointer(pointer);
    stats.set_requested(requested);
    stats.set_free_bytes(g.call(fn::heap_free_bytes));
    stats.set_used_bytes(g.call(fn::heap_used_bytes));
    stats.set_free_blocks(g.call(fn::heap_free_block_count));
}
GAME_ENTRY(80064B64, heap_record_stats)

// Reads a type's 24-byte ROM record into a block from the high end of the heap;
// 0 when there is no memory for it.
static GuestAddr load_rom_record_by_id(Guest& g, u16 id) {
    const GuestAddr entry = g.call(engine::fn::object_type_table_find, id);
    const GuestAddr record = g.call(fn::heap_alloc_high, kRomRecordSize);
    if (record == 0) return 0;
    g.call(fn::call_indirect3, record, g.view<engine::ObjectTypeEntry>(entry).render_data_rom(), kRomRecordSize,
           fn::rom_read_segmented.vram);
    return record;
}
GAME_ENTRY(80064850, load_rom_record_by_id)

static u32 alloc_by_id_into(Guest& g, GuestAddr variable, u16 id) {
    const GuestAddr record = g.call(fn::load_rom_record_by_id, id);
    if (record == 0) return 0;
    g.write_u32(variable, record);
    return 1;
}
GAME_ENTRY(800648DC, alloc_by_id_into)

}  // namespace game::core
