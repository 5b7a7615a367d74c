// The microcode's frame: task start, the chunked command fetch, the dispatch
// through the command entry table of the data segment, the end of the list
// and the error path.
#include "rsp/asp_main.h"

#include <cstdio>
#include <cstring>

#include "microcode.h"
#include "tidewright/rsp.h"

namespace rsp {

namespace {

// The frame's own continuation point after the data segment load.
constexpr u32 kStartReturn = 0x1014;

void move_bytes(std::uint8_t* dmem, std::uint8_t* rdram, u32 dmem_addr, u32 rdram_addr, u32 length, bool to_dmem) {
    const u32 count = length + 1;  // 32-bit: a length of 0xFFFFFFFF moves nothing
    const u32 base = rdram_addr & kRdramAddressMask;
    // Bytes that land on the same place again are overwritten: only the last
    // round through the destination decides what it holds, so no length can
    // keep the task busy for long.
    const u32 span = to_dmem ? kDmemSize : kRdramSpaceMask + 1;
    u32 first = count > span ? count - span : 0;
    // Both memories keep a word's bytes at address ^ 3, so where the two
    // addresses agree on their place in a word and neither wraps, whole words
    // move as they are.
    const u32 d0 = (dmem_addr + first) & kDmemMask, r0 = (base + first) & kRdramSpaceMask;
    const u32 n = count - first;
    if (((d0 ^ r0) & 3u) == 0 && d0 + n <= kDmemSize && r0 + n <= kRdramSpaceMask + 1) {
        u32 lead = (4u - (d0 & 3u)) & 3u;
        if (lead > n) lead = n;
        const u32 words = (n - lead) & ~3u;
        const u32 head_end = first + lead;
        for (u32 i = first; i < head_end; ++i) {
            std::uint8_t& d = dmem[((dmem_addr + i) & kDmemMask) ^ 3u];
            std::uint8_t& r = rdram[((base + i) & kRdramSpaceMask) ^ 3u];
            if (to_dmem) d = r;
            else r = d;
        }
        std::uint8_t* dw = dmem + d0 + lead;
        std::uint8_t* rw = rdram + r0 + lead;
        if (to_dmem) std::memcpy(dw, rw, words);
        else std::memcpy(rw, dw, words);
        first = head_end + words;
    }
    for (u32 i = first; i < count; ++i) {
        std::uint8_t& d = dmem[((dmem_addr + i) & kDmemMask) ^ 3u];
        std::uint8_t& r = rdram[((base + i) & kRdramSpaceMask) ^ 3u];
        if (to_dmem) d = r;
        else r = d;
    }
}

void fetch_chunk(Machine& m) {
    const u32 left = m.r[kRegListLeft];
    const u32 chunk = static_cast<s32>(left - kChunkBytes) <= 0 ? left : kChunkBytes;
    m.dma_read(kChunkBuffer, m.r[kRegListNext], chunk - 1);
    m.r[kRegChunkLeft] = chunk;
    m.r[kRegChunkNext] = kChunkBuffer;
}

void print_register_dump(const Machine& m) {
    const auto& r = m.r;
    std::printf(
        "Register dump: r0  = %08X r1  = %08X r2  = %08X r3  = %08X r4  = %08X r5  = %08X r6  = %08X r7  = %08X\n"
        "               r8  = %08X r9  = %08X r10 = %08X r11 = %08X r12 = %08X r13 = %08X r14 = %08X r15 = %08X\n"
        "               r16 = %08X r17 = %08X r18 = %08X r19 = %08X r20 = %08X r21 = %08X r22 = %08X r23 = %08X\n"
        "               r24 = %08X r25 = %08X r26 = %08X r27 = %08X r28 = %08X r29 = %08X r30 = %08X r31 = %08X\n",
        r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11], r[12], r[13], r[14], r[15], r[16], r[17],
        r[18], r[19], r[20], r[21], r[22], r[23], r[24], r[25], r[26], r[27], r[28], r[29], r[30], r[31]);
}

}  // namespace

void Machine::dma_read(u32 dmem, u32 rdram, u32 length) { move_bytes(dmem_, rdram_, dmem, rdram, length, true); }
void Machine::dma_write(u32 dmem, u32 rdram, u32 length) { move_bytes(dmem_, rdram_, dmem, rdram, length, false); }

}  // namespace rsp

std::uint32_t aspMain(std::uint8_t* rdram, std::uint32_t /*ucode_address*/) {
    using namespace rsp;
    Machine m(rdram, tidewright::rsp_dmem());
    m.r[kRegReturn] = kStartReturn;
    m.r[kRegTaskBase] = kTaskRecord;
    m.dma_read(0x000, m.read_u32(kTaskUcodeData), m.read_u32(kTaskUcodeDataSize));

    m.r[kRegChunkNext] = kChunkBuffer;
    m.r[kRegBuffers] = kBufferInput;
    m.r[kRegTask] = kTaskRecord;
    m.r[kRegListLeft] = m.read_u32(kTaskDataSize);
    m.r[kRegListNext] = m.read_u32(kTaskData);
    fetch_chunk(m);

    for (;;) {
        if (static_cast<s32>(m.r[kRegChunkLeft]) <= 0) {
            if (static_cast<s32>(m.r[kRegListLeft]) <= 0) return kExitListDone;
            fetch_chunk(m);
        }
        const Command c{m.read_u32(m.r[kRegChunkNext]), m.read_u32(m.r[kRegChunkNext] + 4)};
        m.r[kRegListNext] += 8;
        m.r[kRegListLeft] -= 8;
        m.r[kRegChunkNext] += 8;
        m.r[kRegChunkLeft] -= 8;
        // Only the low seven bits of the opcode select the entry.
        m.r[kRegDispatch] = ((c.w0 >> 24) * 2) & 0xFFu;
        const s16 value = static_cast<s16>(m.read_u16(kEntryTable + m.r[kRegDispatch]));
        const u32 entry = (static_cast<u32>(value) & 0xFFFu) | 0x1000u;
        const Handler handler = handler_for(entry);
        if (handler == nullptr) {
            std::printf("Unhandled jump target 0x%04X in microcode aspMain, coming from [%s:%d]\n", entry, __FILE_NAME__,
                        __LINE__);
            print_register_dump(m);
            std::fflush(stdout);
            return kExitUnhandledEntry;
        }
        handler(m, c);
    }
}
