#pragma once
// The microcode's machine as the handlers see it: data memory with the
// console's byte order and wrap-around, the two DMA directions, the scalar
// registers that carry the frame's state from one command to the next, and
// the handlers the command entry table selects.
#include <array>
#include <cstdint>
#include <cstring>

#include "tidewright/os_records.h"
#include "tidewright/rsp.h"

namespace rsp {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using s16 = std::int16_t;
using s32 = std::int32_t;

inline constexpr u32 kDmemSize = 0x1000;
inline constexpr u32 kDmemMask = kDmemSize - 1;
// DMA takes physical RDRAM addresses of 24 bits, aligned down to 8 bytes.
inline constexpr u32 kRdramAddressMask = 0x00FFFFF8;
inline constexpr u32 kRdramSpaceMask = 0x00FFFFFF;

// DMEM layout.
inline constexpr u32 kEntryTable = 0x010;
inline constexpr u32 kBufferInput = 0x2E0;
inline constexpr u32 kBufferOutput = 0x2E2;
inline constexpr u32 kBufferCount = 0x2E4;
inline constexpr u32 kLoopState = 0x2F0;
inline constexpr u32 kChunkBuffer = 0x300;
inline constexpr u32 kChunkBytes = 64;
inline constexpr u32 kCodebook = 0x340;
// The runtime's copy of the task record, laid out as in guest memory.
inline constexpr u32 kTaskRecord = tidewright::kRspDmemTaskOffset;
inline constexpr u32 kTaskUcodeData = kTaskRecord + tidewright::GuestTask::ucode_data_offset;
inline constexpr u32 kTaskUcodeDataSize = kTaskRecord + tidewright::GuestTask::ucode_data_size_offset;
inline constexpr u32 kTaskData = kTaskRecord + tidewright::GuestTask::data_offset;
inline constexpr u32 kTaskDataSize = kTaskRecord + tidewright::GuestTask::data_size_offset;

// Scalar registers with a role in the frame.
enum Reg : u32 {
    kRegDispatch = 1,  // the DMA address; on entry to a handler (opcode x 2) & 0xFF
    kRegTaskBase = 10,
    kRegTask = 23,       // 0xFC0
    kRegBuffers = 24,    // 0x2E0
    kRegListLeft = 27,   // bytes of the list not yet executed
    kRegListNext = 28,   // RDRAM address of the next command not yet fetched
    kRegChunkNext = 29,  // DMEM address of the next command in the chunk buffer
    kRegChunkLeft = 30,  // bytes of the chunk not yet executed
    kRegReturn = 31,
};

class Machine {
public:
    Machine(std::uint8_t* rdram, std::uint8_t* dmem) : rdram_(rdram), dmem_(dmem) {}

    // Big-endian values at any DMEM address, wrapping at 4096.
    u8 read_u8(u32 a) const { return dmem_[(a & kDmemMask) ^ 3u]; }
    void write_u8(u32 a, u8 v) { dmem_[(a & kDmemMask) ^ 3u] = v; }
    // An even address holds its halfword as one host halfword at address ^ 2.
    u16 read_u16(u32 a) const {
        if ((a & 1) == 0) {
            u16 v;
            std::memcpy(&v, dmem_ + ((a & kDmemMask) ^ 2u), 2);
            return v;
        }
        return static_cast<u16>(read_u8(a) << 8 | read_u8(a + 1));
    }
    void write_u16(u32 a, u16 v) {
        if ((a & 1) == 0) {
            std::memcpy(dmem_ + ((a & kDmemMask) ^ 2u), &v, 2);
            return;
        }
        write_u8(a, static_cast<u8>(v >> 8));
        write_u8(a + 1, static_cast<u8>(v));
    }
    u32 read_u32(u32 a) const { return u32{read_u16(a)} << 16 | read_u16(a + 2); }
    void write_u32(u32 a, u32 v) {
        write_u16(a, static_cast<u16>(v >> 16));
        write_u16(a + 2, static_cast<u16>(v));
    }

    // The DMA engine: length + 1 bytes (a length of 0xFFFFFFFF moves nothing)
    // between RDRAM (the address aligned down to 8 and kept within the 24-bit
    // physical space) and DMEM (wrapping at 4096).
    void dma_read(u32 dmem, u32 rdram, u32 length);
    void dma_write(u32 dmem, u32 rdram, u32 length);

    // The host bytes of the 16-byte block at a (a multiple of 16): its eight
    // halfwords in host order, pairwise swapped against the console's.
    std::uint8_t* block16(u32 a) { return dmem_ + (a & kDmemMask & ~15u); }
    // Halfword access for an even address, wrapping at 4096.
    u16 read_even_u16(u32 a) const {
        u16 v;
        std::memcpy(&v, dmem_ + ((a & kDmemMask) ^ 2u), 2);
        return v;
    }
    void write_even_u16(u32 a, u16 v) { std::memcpy(dmem_ + ((a & kDmemMask) ^ 2u), &v, 2); }

    std::array<u32, 32> r{};
    // What the envelope set-up leaves for the mixer: the envelope register
    // (left, left + step, right, right + step, wet, wet + step, 0, 0) and
    // the three steps.
    std::array<u16, 8> envelope{};
    u16 left_step = 0, right_step = 0, wet_step = 0;
    // The byte count of the last filter set-up.
    u32 filter_count = 0;

private:
    std::uint8_t* rdram_;
    std::uint8_t* dmem_;
};

// The big-endian word at (base + offset) & 0xFFF, byte by byte with wrap-around.
inline u32 dmem_read_word_unaligned(const Machine& m, u32 offset, u32 base) { return m.read_u32(base + offset); }

// A command as the dispatch hands it over.
struct Command {
    u32 w0, w1;
    u32 low() const { return w0 & 0xFFFFu; }          // w0[15:0]
    u32 byte2() const { return (w0 >> 16) & 0xFFu; }  // w0[23:16]
    u32 count() const { return byte2() << 4; }        // the count field in bytes
    u32 high1() const { return w1 >> 16; }            // w1[31:16]
    u32 low1() const { return w1 & 0xFFFFu; }         // w1[15:0]
};

using Handler = void (*)(Machine&, const Command&);

// The 32-byte block before a decoder's output: zero, or the state record (the
// loop's when the command asks) unless the voice starts afresh.
inline constexpr u32 kCarryBytes = 32;
void load_carry_over(Machine& m, const Command& c, u32 out);

// Commands that work in whole steps run at least one step: ceil(count / step).
template <class Step>
void steps(u32 count, u32 step_size, Step step) {
    s32 left = static_cast<s32>(count);
    do {
        step();
        left -= static_cast<s32>(step_size);
    } while (left > 0);
}

// The handlers of the mixing and filtering commands, or nullptr.
Handler mixing_handler_for(u32 entry);
// The handlers of the decoding and resampling commands, or nullptr.
Handler decoding_handler_for(u32 entry);

// The handler that an entry value selects ((value & 0xFFF) | 0x1000), or nullptr.
Handler handler_for(u32 entry);

}  // namespace rsp
