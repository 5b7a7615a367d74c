// The loader thread, chunked cartridge DMA and the unpacking of compressed blocks.
#include "game/core/loader.h"

#include <cstdio>
#include <vector>

#include "game/core/boot.h"
#include "game/core/fault.h"
#include "game/core/heap.h"
#include "game/memory_map.h"
#include "kestro/guest_memory.h"

namespace game::core {

namespace {

constexpr GuestAddr kLoaderThreadEntry = decltype(fn::loader_thread)::vram;
constexpr u32 kSegmentMask = 0xF;
constexpr u32 kSegmentOffsetMask = 0xFFFFFF;

LoadRequest request_at(const Guest& g, GuestAddr r) { return g.view<LoadRequest>(r); }

// The bytes of a guest range in the console's order.
void read_guest_bytes(const Guest& g, GuestAddr addr, u8* out, u32 size) {
    u32 i = 0;
    for (; i < size && ((addr + i) & 3u) != 0; ++i) out[i] = g.read_u8(addr + i);
    const u32 words = (size - i) & ~3u;
    kestro::reverse_word_bytes(out + i, g.rdram + kestro::guest_offset(addr + i), words);
    i += words;
    for (; i < size; ++i) out[i] = g.read_u8(addr + i);
}

// Unpacks into `out` (its size is the unpacked size) and returns the bytes
// produced: all of them for a well-formed block. A block that would read past
// its input or back before the output's start stops there; a last token that
// reaches past the end is cut.
u32 unpack(const std::vector<u8>& in, u32 literals, std::vector<u8>& out) {
    const std::size_t avail = in.size(), size = out.size();
    std::size_t control = 0, literal = literals, o = 0;
    u32 flags = 0;
    int left = 0;
    u8* const dst = out.data();
    const u8* const src = in.data();
    while (o < size) {
        if (left == 0) {
            if (control + 2 > avail) break;
            flags = static_cast<u32>(src[control] << 8 | src[control + 1]);
            control += 2;
            left = 16;
        }
        if (flags & 0x8000) {
            if (literal >= avail) break;
            dst[o++] = src[literal++];
        } else {
            if (control + 2 > avail) break;
            const u32 token = static_cast<u32>(src[control] << 8 | src[control + 1]);
            control += 2;
            std::size_t length = (token >> 12) + 3;
            const std::size_t distance = (token & 0xFFF) + 1;
            if (distance > o) break;
            if (length > size - o) length = size - o;
            const u8* from = dst + o - distance;
            if (distance >= length) {
                __builtin_memcpy(dst + o, from, length);
            } else {
                for (std::size_t k = 0; k < length; ++k) dst[o + k] = from[k];  // repeats the last bytes
            }
            o += length;
        }
        flags <<= 1;
        --left;
    }
    return static_cast<u32>(o);
}

bool in_ram(GuestAddr a, u32 size) { return a >= kRdramStart && a <= kRdramEnd && kRdramEnd - a >= size; }

// The heap has no room for a compressed block: the game would leave its caller
// waiting without a word. Say so, stop the game as an assertion does, and keep
// the loader thread here for good.
[[noreturn]] void out_of_memory(Guest& g, const LoadRequest& r) {
    g.call(fn::heap_record_stats, 0u, r.next_length());
    g.set(var::error_state, kErrorAssertion);
    std::fprintf(stderr,
                 "The game ran out of memory reading ROM address 0x%08X: no heap block for 0x%X bytes of compressed "
                 "data (0x%X bytes asked for).\n",
                 r.rom(), r.next_length(), r.size());
    std::fflush(stderr);
    GuestFrame frame(g, 0x20);
    const GuestAddr never = frame.at(0);
    g.call(os::fn::create_message_queue, never, frame.at(0x18), 1);
    for (;;) g.call(os::fn::recv_message, never, 0u, os::kBlock);
}

}  // namespace

static void rom_read_segmented(Guest& g, GuestAddr dest, u32 address, u32 size) {
    const u32 base = g.read_u32(kSegmentBases + 4 * ((address >> 24) & kSegmentMask));
    g.call(fn::rom_read, dest, base + (address & kSegmentOffsetMask), size);
}
GAME_ENTRY(8006758C, rom_read_segmented)

static u32 call_indirect3(Guest& g, u32 a0, u32 a1, u32 a2, GuestAddr function) {
    return g.call_address<u32(u32, u32, u32)>(function, a0, a1, a2);
}
GAME_ENTRY(800675D0, call_indirect3)

// Unpacks a compressed block (with its header) to dst. Refuses a block whose
// output would leave RAM; never reads past the block's length.
static void cmpr_decompress(Guest& g, GuestAddr src, GuestAddr dst) {
    const CmprHeader h = g.view<CmprHeader>(src);
    const u32 size = h.unpacked_size();
    if (!in_ram(dst, size)) {
        std::fprintf(stderr,
                     "Compressed data at 0x%08X would unpack 0x%X bytes to 0x%08X, outside RAM; nothing was written.\n", src,
                     size, dst);
        std::fflush(stderr);
        return;
    }
    const GuestAddr body = src + kCmprHeaderSize;
    u32 length = h.length();
    if (!in_ram(body, 0)) length = 0;
    else if (length > kRdramEnd - body) length = kRdramEnd - body;
    thread_local std::vector<u8> in, out;
    in.resize(length);
    read_guest_bytes(g, body, in.data(), length);
    out.resize(size);
    const u32 produced = unpack(in, h.literals(), out);
    kestro::copy_to_guest(g.rdram, dst, out.data(), produced);
}
GAME_ENTRY(8006F560, cmpr_decompress)

// All but the last chunk wait on a private queue; the last reports to the
// caller's queue and is not waited for.
static void pi_dma_chunked(Guest& g, GuestAddr io_message, s32 priority, s32 direction, u32 rom, GuestAddr dest, u32 length,
                           GuestAddr last_queue, u32 chunk) {
    GuestFrame frame(g, 0x48);
    const GuestAddr queue = frame.at(0x28);
    const GuestAddr slot = frame.at(0x40);
    g.call(os::fn::create_message_queue, queue, slot, 1);
    while (chunk < length) {
        g.call(os::fn::pi_start_dma, io_message, priority, direction, rom, dest, chunk, queue);
        g.call(os::fn::recv_message, queue, 0u, os::kBlock);
        rom += chunk;
        dest += chunk;
        length -= chunk;
    }
    g.call(os::fn::pi_start_dma, io_message, priority, direction, rom, dest, length, last_queue);
}
GAME_ENTRY(8007DB60, pi_dma_chunked)

// After the header transfer: a compressed block is read whole (its header
// again with it, since the unpacking reads the sizes from there) into the
// caller's buffer or a low heap block; any other block is read again from its
// start into the destination.
static s32 loader_step(Guest& g, GuestAddr request) {
    const LoadRequest r = request_at(g, request);
    if (r.header_pending() == 0 || r.next_length() < kCmprHeaderSize) return 0;
    r.set_header_pending(0);
    if (g.read_u32(r.next_dest()) == kCmprMagic) {
        r.set_compressed(1);
        r.set_next_length(g.view<CmprHeader>(r.next_dest()).length() + kCmprHeaderSize);
        if (r.buffer() != 0) {
            r.set_next_dest(r.buffer());
        } else {
            r.set_next_dest(g.call(fn::heap_alloc_low, r.next_length()));
            if (r.next_dest() == 0) return -1;
        }
    } else {
        r.set_next_length(r.size());
    }
    g.call(os::fn::send_message, kLoadRequestQueue, request, os::kBlock);
    g.call(fn::pi_dma_chunked, r.io_message_addr(), r.priority(), 0, r.next_rom(), r.next_dest(), r.next_length(),
           kTransferDoneQueue, kDmaChunk);
    return 1;
}
GAME_ENTRY(8007DC5C, loader_step)

// Takes one finished transfer and one request per step, so steps pair with
// their transfers by order.
static void loader_thread(Guest& g, u32 /*argument*/) {
    GuestFrame frame(g, 0x20);
    const GuestAddr slot = frame.at(0x1C);
    for (;;) {
        g.call(os::fn::recv_message, kTransferDoneQueue, 0u, os::kBlock);
        g.call(os::fn::recv_message, kLoadRequestQueue, slot, os::kBlock);
        const GuestAddr request = g.read_u32(slot);
        const LoadRequest r = request_at(g, request);
        const s32 step = g.call(fn::loader_step, request);
        if (step < 0) out_of_memory(g, r);
        if (step != 0) continue;
        if (r.compressed() != 0) {
            g.call(fn::cmpr_decompress, r.next_dest(), r.dest());
            if (r.buffer() == 0) g.call(fn::heap_free, r.next_dest());
        }
        if (r.reply_queue() != 0) g.call(os::fn::send_message, r.reply_queue(), r.reply_message(), os::kNoBlock);
    }
}
GAME_ENTRY(8007DD70, loader_thread)

static void rom_read_async(Guest& g, GuestAddr request, GuestAddr dest, u32 rom, u32 size, GuestAddr buffer,
                           GuestAddr reply_queue, u32 reply_message) {
    const LoadRequest r = request_at(g, request);
    r.set_rom(rom);
    r.set_dest(dest);
    r.set_size(size);
    r.set_buffer(buffer);
    r.set_priority(0);
    r.set_reply_queue(reply_queue);
    r.set_reply_message(reply_message);
    r.set_compressed(0);
    r.set_next_rom(rom);
    r.set_next_dest(dest);
    // The first transfer reads the header, or a block too short for one whole.
    r.set_header_pending(size >= kCmprHeaderSize ? 1 : 0);
    r.set_next_length(size >= kCmprHeaderSize ? kCmprHeaderSize : size);
    g.call(os::fn::send_message, kLoadRequestQueue, request, os::kBlock);
    g.call(fn::pi_dma_chunked, r.io_message_addr(), 1, 0, r.next_rom(), r.next_dest(), r.next_length(), kTransferDoneQueue,
           r.next_length());
}
GAME_ENTRY(8007DE3C, rom_read_async)

static void rom_read(Guest& g, GuestAddr dest, u32 rom, u32 size) {
    GuestFrame frame(g, 0x90);
    const GuestAddr request = frame.at(0x20);
    const GuestAddr reply = frame.at(0x68);
    const GuestAddr slot = frame.at(0x80);
    g.call(os::fn::create_message_queue, reply, slot, 1);
    g.call(fn::rom_read_async, request, dest, rom, size, 0u, reply, 0u);
    g.call(os::fn::recv_message, reply, 0u, os::kBlock);
}
GAME_ENTRY(8007DF0C, rom_read)

static void start_loader_thread(Guest& g) {
    g.call(os::fn::create_message_queue, kTransferDoneQueue, kTransferDoneSlots, kLoaderQueueCapacity);
    g.call(os::fn::create_message_queue, kLoadRequestQueue, kLoadRequestSlots, kLoaderQueueCapacity);
    g.call(fn::stack_register, kLoaderStackRecord, kLoaderStackStart, kLoaderStackRecord, 0u, kLoaderStackWarning,
           kLoaderStackName);
    g.call(os::fn::create_thread, kLoaderThread, kLoaderThreadId, kLoaderThreadEntry, 0u, kLoaderStackRecord,
           kLoaderThreadPriority);
    g.call(os::fn::start_thread, kLoaderThread);
}
GAME_ENTRY(8007DF74, start_loader_thread)

}  // namespace game::core
