#pragma once
// What every drawing routine shares: the two graphics buffers with their header
// and fixed sub-lists, the frame descriptor, the microcode table, the game's
// segment table, the library's words and the per-frame draw list.
//
// The display-list cursor: drawing routines receive the guest address of a word
// that holds the next free 8-byte command slot, write (word0, word1) there,
// advance by 8 and store the cursor back. Data the microcode reads (matrices,
// vertices) is carved downward from the top of the buffer in use
// (`alloc_list_data`).
#include "game/entry.h"
#include "game/record.h"

namespace game::gfx {

// One display-list command.
#define GAME_GFX_COMMAND_FIELDS(FIELD, ARRAY) \
    FIELD(w0, u32, 0x0)                       \
    FIELD(w1, u32, 0x4)
KESTRO_RECORD(GfxCommand, 8, GAME_GFX_COMMAND_FIELDS);

// A graphics buffer: a 480-byte header with the frame's copies of the frame
// descriptor and its fixed sub-lists, then the display list growing upward
// from +0x1E0 and the data area growing downward from `data_top`.
#define GAME_GFX_BUFFER_FIELDS(FIELD, ARRAY)                                             \
    FIELD(busy, u32, 0x000) /* 1 from frame begin until the end-of-frame task ran */     \
    FIELD(index, u32, 0x004)                                                             \
    FIELD(list_start, GuestAddr, 0x008) /* also the cursor word of callback functions */ \
    FIELD(data_top, GuestAddr, 0x00C)                                                    \
    FIELD(format, u8, 0x010)                                                             \
    FIELD(texel_size, u8, 0x011)                                                         \
    FIELD(width, u16, 0x012)                                                             \
    FIELD(height, u16, 0x014)                                                            \
    FIELD(desc_half, u16, 0x016) /* frame_desc +0x0A, carried along */                   \
    FIELD(color_image, GuestAddr, 0x018)                                                 \
    FIELD(z_image, GuestAddr, 0x01C)                                                     \
    FIELD(frame_record, GuestAddr, 0x020)                                                \
    ARRAY(scissor, u16, 0x024, 4) /* ulx, uly, lrx, lry */                               \
    ARRAY(segments, u32, 0x02C, 16)                                                      \
    ARRAY(projection, u32, 0x070, 16) /* segment address 0x0D000070 */                   \
    ARRAY(viewport, s16, 0x0B0, 8)    /* segment address 0x0D0000B0 */                   \
    ARRAY(segments_list, GfxCommand, 0x0C0, 18)                                          \
    ARRAY(color_image_list, GfxCommand, 0x150, 3)                                        \
    ARRAY(z_image_list, GfxCommand, 0x168, 3)                                            \
    ARRAY(scissor_list, GfxCommand, 0x180, 3)                                            \
    ARRAY(full_scissor_list, GfxCommand, 0x198, 3)                                       \
    ARRAY(fill_inclusive_list, GfxCommand, 0x1B0, 3)                                     \
    ARRAY(fill_list, GfxCommand, 0x1C8, 3)
KESTRO_RECORD(GfxBuffer, 105336, GAME_GFX_BUFFER_FIELDS);

inline constexpr GuestAddr kGfxBuffers = 0x801940C0u;  // two, back to back
inline constexpr u32 kGfxBufferCount = 2;
inline constexpr u32 kListOffset = 0x1E0;  // the display list of a buffer
// Segment 13 names the buffer in use; its sub-lists are called through it.
inline constexpr u32 kBufferSegment = 0x0D000000u;

// The frame descriptor: what the next frame looks like. Game code may change it
// between frames.
#define GAME_GFX_FRAME_DESC_FIELDS(FIELD, ARRAY)                                 \
    ARRAY(flags, u8, 0x00, 4) /* carried, never read by the library */           \
    FIELD(format, u8, 0x04)                                                      \
    FIELD(texel_size, u8, 0x05)                                                  \
    FIELD(width, u16, 0x06)                                                      \
    FIELD(height, u16, 0x08)                                                     \
    FIELD(header_half, u16, 0x0A)       /* copied into the buffer header only */ \
    FIELD(color_image, GuestAddr, 0x0C) /* 0: frame end takes a frame record */  \
    FIELD(z_image, GuestAddr, 0x10)     /* 0: no z buffer */                     \
    FIELD(frame_record, GuestAddr, 0x14)                                         \
    ARRAY(scissor, u16, 0x18, 4)                                                 \
    ARRAY(projection, u32, 0x20, 16) /* fixed-point matrix */                    \
    FIELD(perspective_norm, u16, 0x60)                                           \
    ARRAY(viewport, s16, 0x68, 8) /* scale x, y, z, 0, translation x, y, z, 0 */
KESTRO_RECORD(FrameDesc, 120, GAME_GFX_FRAME_DESC_FIELDS);

// An entry of the microcode table (ROM data), indexed by microcode number:
// 0 object sprites, 1 vertex and triangle drawing.
#define GAME_GFX_MICROCODE_FIELDS(FIELD, ARRAY) \
    FIELD(wants_3d_setup, u8, 0x01)             \
    FIELD(text, GuestAddr, 0x04)                \
    FIELD(data, GuestAddr, 0x08)
KESTRO_RECORD(MicrocodeEntry, 12, GAME_GFX_MICROCODE_FIELDS);
inline constexpr GuestAddr kMicrocodeTable = 0x800A9A30u;

// Physical segment bases (address - 0x80000000) that the game keeps for its
// own conversions and sends to the microcode every frame.
#define GAME_GFX_SEGMENT_TABLE_FIELDS(FIELD, ARRAY) ARRAY(base, u32, 0x00, 16)
KESTRO_RECORD(CpuSegmentTable, 64, GAME_GFX_SEGMENT_TABLE_FIELDS);
namespace var {
inline constexpr Global<CpuSegmentTable> cpu_segment_table{0x800FAFD8u};
}  // namespace var

// The draw list the object system rewrites every frame.
#define GAME_GFX_DRAW_LIST_ENTRY_FIELDS(FIELD, ARRAY) \
    FIELD(kind, u8, 0x0)          /* 3 to 9 */        \
    FIELD(record, GuestAddr, 0x4) /* 0: empty, skipped */
KESTRO_RECORD(DrawListEntry, 8, GAME_GFX_DRAW_LIST_ENTRY_FIELDS);

// The head every draw record starts with.
#define GAME_GFX_DRAW_RECORD_FIELDS(FIELD, ARRAY)                                 \
    FIELD(kind, u8, 0x00)                                                         \
    FIELD(drawer, GuestAddr, 0x04) /* written by the initialiser, never called */ \
    FIELD(flags, u8, 0x08)                                                        \
    FIELD(frame, u8, 0x09) /* kinds 3, 4, 6, 7 */
KESTRO_RECORD(DrawRecordHead, 12, GAME_GFX_DRAW_RECORD_FIELDS);

// The screen message (text and whether it is shown).
#define GAME_GFX_SCREEN_MESSAGE_FIELDS(FIELD, ARRAY) \
    FIELD(text, GuestAddr, 0x0)                      \
    FIELD(shown, u32, 0x4)
KESTRO_RECORD(ScreenMessage, 8, GAME_GFX_SCREEN_MESSAGE_FIELDS);

// --- the library's words ---------------------------------------------------------

namespace var {
// The system layer's reset state (0x800A84E0, named by the event manager)
// halts list building while it is non-zero.
inline constexpr Global<GuestAddr> frame_desc{0x800A8510u};
inline constexpr Global<GuestAddr> draw_list{0x800A8514u};
inline constexpr Global<s32> draw_list_count{0x800A8518u};
inline constexpr Global<u8> min_retraces{0x800A8520u};       // copied into each frame record
inline constexpr Global<u32> task_microcode{0x800A8524u};    // the next graphics task starts with it
inline constexpr Global<u32> cursor_microcode{0x800A8528u};  // in force at the cursor
inline constexpr Global<u32> buffer_index{0x800A852Cu};
inline constexpr Global<u32> walk_setup_pending{0x800A85E0u};
inline constexpr Global<GuestAddr> tmem_image{0x800A85E4u};    // 0: none cached
inline constexpr Global<GuestAddr> tmem_palette{0x800A85E8u};  // 0: none cached
inline constexpr Global<GuestAddr> task_list_start{0x8010D960u};
inline constexpr Global<u32> start_color_a{0x8010D964u};
inline constexpr Global<u32> start_color_b{0x8010D968u};
inline constexpr Global<GuestAddr> buffer_in_use{0x8010D9F4u};
inline constexpr Global<ScreenMessage> screen_message{0x8010DA00u};
}  // namespace var

// Appends commands at a display-list cursor: takes the cursor word's value once
// and stores the advanced cursor back on `close`, as the drawing routines do
// with their copy. Reopen after calling a routine that appends through the
// same cursor word.
class ListWriter {
public:
    ListWriter(const Guest& g, GuestAddr cursor) : g_(g), cursor_(cursor), at_(g.read_u32(cursor)) {}
    void add(u32 w0, u32 w1) {
        g_.write_u32(at_, w0);
        g_.write_u32(at_ + 4, w1);
        at_ += 8;
    }
    // A sync command written by its first word only: the second keeps what
    // the buffer held, as some routines leave it.
    void add_first_word(u32 w0) {
        g_.write_u32(at_, w0);
        at_ += 8;
    }
    GuestAddr at() const { return at_; }
    void close() const { g_.write_u32(cursor_, at_); }

private:
    const Guest& g_;
    GuestAddr cursor_;
    GuestAddr at_;
};

// A drawing routine's copy of the display-list cursor on its guest frame, for
// routines that hand the cursor on to the routines they call: they append
// through the copy, and `close` stores it back into the caller's word.
class CursorCopy {
public:
    CursorCopy(const Guest& g, GuestAddr cursor) : g_(g), frame_(g, 0x40), cursor_(cursor), copy_(frame_.at(0x3C)) {
        g.write_u32(copy_, g.read_u32(cursor));
    }
    GuestAddr addr() const { return copy_; }
    void close() const { g_.write_u32(cursor_, g_.read_u32(copy_)); }

private:
    const Guest& g_;
    GuestFrame frame_;
    GuestAddr cursor_;
    GuestAddr copy_;
};

// Carves `bytes` for the microcode from the data area of the buffer in use
// (lowers its `data_top`) and returns the block. `list_reach` is the cursor
// value the caller's commands will reach: a block that would reach below it
// would be overwritten by the list, so it is refused with 0 and `data_top`
// stays; the caller then draws nothing for that item.
GuestAddr alloc_list_data(const Guest& g, u32 bytes, GuestAddr list_reach);

}  // namespace game::gfx
