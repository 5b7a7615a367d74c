// The commands that clear, move, copy, interleave, load and save buffers, the
// buffer parameters and the loop address, and the diagnostic record.
#include "microcode.h"

namespace rsp {

namespace {

void copy_block(Machine& m, u32 from, u32 to, u32 bytes) {
    u8 block[128];
    for (u32 i = 0; i < bytes; ++i) block[i] = m.read_u8(from + i);
    for (u32 i = 0; i < bytes; ++i) m.write_u8(to + i, block[i]);
}

void no_op(Machine&, const Command&) {}

void clear_buffer(Machine& m, const Command& c) {
    const u32 count = c.low1();
    if (count == 0) return;
    u32 at = c.low();
    steps(count, 16, [&] {
        for (u32 i = 0; i < 16; ++i) m.write_u8(at + i, 0);
        at += 16;
    });
}

// The flags byte is not kept.
void set_buffer(Machine& m, const Command& c) {
    m.write_u16(kBufferInput, static_cast<u16>(c.low()));
    m.write_u32(kBufferOutput, c.w1);
}

void interleave(Machine& m, const Command& c) {
    u32 out = c.low(), left = c.high1(), right = c.low1();
    steps(c.count(), 8, [&] {
        for (u32 k = 0; k < 4; ++k) {
            m.write_u16(out + 4 * k, m.read_u16(left + 2 * k));
            m.write_u16(out + 4 * k + 2, m.read_u16(right + 2 * k));
        }
        out += 16;
        left += 8;
        right += 8;
    });
}

// Each 16-byte block is read completely before it is written.
void dmem_move(Machine& m, const Command& c) {
    const u32 count = c.low1();
    if (count == 0) return;
    u32 from = c.low(), to = c.high1();
    steps(count, 16, [&] {
        copy_block(m, from, to, 16);
        from += 16;
        to += 16;
    });
}

void set_loop(Machine& m, const Command& c) { m.write_u32(kLoopState, c.w1 & 0x00FFFFFFu); }

// The blocks lie back to back: in and out are not reset between them.
void copy_blocks(Machine& m, const Command& c) {
    u32 from = c.low(), to = c.high1();
    const u32 blocks = c.byte2() == 0 ? 1 : c.byte2();
    for (u32 b = 0; b < blocks; ++b) {
        steps(c.low1(), 32, [&] {
            copy_block(m, from, to, 32);
            from += 32;
            to += 32;
        });
    }
}

void duplicate(Machine& m, const Command& c) {
    u8 block[128];
    for (u32 i = 0; i < 128; ++i) block[i] = m.read_u8(c.low() + i);
    const u32 repeats = c.byte2() == 0 ? 1 : c.byte2();
    for (u32 k = 0; k < repeats; ++k)
        for (u32 i = 0; i < 128; ++i) m.write_u8(c.high1() + 128 * k + i, block[i]);
}

// out[j] = in[2j], eight samples a step; a step reads its 32 bytes before writing.
void take_even_samples(Machine& m, const Command& c) {
    u32 from = c.high1(), to = c.low1();
    steps(c.low(), 8, [&] {
        u16 even[8];
        for (u32 j = 0; j < 8; ++j) even[j] = m.read_u16(from + 4 * j);
        for (u32 j = 0; j < 8; ++j) m.write_u16(to + 2 * j, even[j]);
        from += 32;
        to += 16;
    });
}

void load_buffer(Machine& m, const Command& c) { m.dma_read(c.low(), c.w1, c.count() - 1); }
void save_buffer(Machine& m, const Command& c) { m.dma_write(c.low(), c.w1, c.count() - 1); }
void load_adpcm_book(Machine& m, const Command& c) { m.dma_read(kCodebook, c.w1, c.low() - 1); }
// The codebook load's tail, entered on its own: the same read to the DMEM
// address the dispatch left in register 1.
void load_book_tail(Machine& m, const Command& c) { m.dma_read(m.r[kRegDispatch], c.w1, c.low() - 1); }

// Counts its runs in a record in RDRAM, with the list and chunk bytes left.
void diag_counter(Machine& m, const Command& c) {
    m.dma_read(kTaskRecord, c.w1, c.count() - 1);
    m.write_u32(kTaskRecord + 4, m.read_u32(kTaskRecord + 4) + 1);
    m.write_u32(kTaskRecord + 8, m.r[kRegListLeft]);
    m.write_u32(kTaskRecord + 12, m.r[kRegChunkLeft]);
    m.write_u16(kTaskRecord, static_cast<u16>(c.low()));
    m.dma_write(kTaskRecord, c.w1, c.count() - 1);
}

}  // namespace

Handler handler_for(u32 entry) {
    if (Handler h = mixing_handler_for(entry)) return h;
    if (Handler h = decoding_handler_for(entry)) return h;
    switch (entry) {
    case 0x1148: return clear_buffer;
    case 0x1178: return set_buffer;
    case 0x118C: return interleave;
    case 0x11E4: return dmem_move;
    case 0x121C: return set_loop;
    case 0x1780: return copy_blocks;
    case 0x17C8: return duplicate;
    case 0x182C: return take_even_samples;
    case 0x1A50: return load_buffer;
    case 0x1A60: return save_buffer;
    case 0x1A70: return load_adpcm_book;
    case 0x1A78: return load_book_tail;
    case 0x1A88:
    case 0x1A98:
    case 0x1F3C: return no_op;
    case 0x1F08: return diag_counter;
    default: return nullptr;
    }
}

}  // namespace rsp
