#pragma once
// The slot list: a fixed array of guest words under a 20-byte header that
// counts and indexes it. It serves as table, ring (read and write index) and
// stack (write index alone). Entry 0 is empty, 1 is reserved (a place kept
// for an object that left, still counted); anything else is a guest address.
#include "game/entry.h"
#include "game/record.h"

namespace game::objects {

#define GAME_OBJECTS_SLOT_LIST_FIELDS(FIELD, ARRAY) \
    FIELD(read_index, s16, 0x02)                    \
    FIELD(write_index, s16, 0x04)                   \
    FIELD(count, s16, 0x06)                         \
    FIELD(capacity, s16, 0x08)                      \
    FIELD(counter_ptr, GuestAddr, 0x0C)             \
    FIELD(entries, GuestAddr, 0x10)
KESTRO_RECORD(SlotList, 20, GAME_OBJECTS_SLOT_LIST_FIELDS);

// Entry values with a meaning of their own.
inline constexpr u32 kEmptyEntry = 0;
inline constexpr u32 kReservedEntry = 1;
// "No index": failed searches and pushes, unlisted objects.
inline constexpr s32 kNoIndex = 150;
// An address is accepted as an entry only when these bits are clear.
inline constexpr u32 kSegmentOffsetHighBits = 0x0F000000u;

namespace var {
// The one iterator of slot_list_next: the list being walked and the next index.
inline constexpr Global<GuestAddr> iter_list{0x800A6130u};
inline constexpr Global<s32> iter_position{0x800DB320u};
}  // namespace var

// File-name string of the object system's assertions (ROM data). Its ROM
// address is not known yet; the line numbers identify each assertion.
inline constexpr GuestAddr kObjectsAssertFile = 0u;
inline constexpr s32 kSlotListPushLine = 214;

#define GAME_OBJECTS_SLOT_LIST_FUNCTIONS(X)                                       \
    X(800579A0, 0x44, slot_list_first_empty_entry, GuestAddr(GuestAddr))          \
    X(800579E4, 0x44, slot_list_first_empty_index, s32(GuestAddr))                \
    X(80057A28, 0x98, slot_list_find, GuestAddr(GuestAddr, GuestAddr, u32))       \
    X(80057AC0, 0x54, slot_list_index_of, s32(GuestAddr, GuestAddr))              \
    X(80057B14, 0x14, slot_list_reset, void(GuestAddr))                           \
    X(80057B28, 0x84, slot_list_set, u32(GuestAddr, s16, GuestAddr))              \
    X(80057BAC, 0x5C, slot_list_take, GuestAddr(GuestAddr, s16))                  \
    X(80057C08, 0x94, slot_list_push, s32(GuestAddr, GuestAddr))                  \
    X(80057C9C, 0x80, slot_list_pop, GuestAddr(GuestAddr))                        \
    X(80057D1C, 0x5C, slot_list_unpush, GuestAddr(GuestAddr))                     \
    X(80057D78, 0x48, slot_list_read_and_advance, u32(GuestAddr))                 \
    X(80057DC0, 0x44, slot_list_peek_last, u32(GuestAddr))                        \
    X(80057E04, 0xAC, slot_list_next, u32(GuestAddr, GuestAddr))                  \
    X(80057EB0, 0x74, slot_list_for_each, void(GuestAddr, GuestAddr))             \
    X(80057F24, 0x50, slot_list_drop_reserved, void(GuestAddr))                   \
    X(80057F74, 0x8C, slot_list_apply, void(GuestAddr, s16, GuestAddr, u32))      \
    X(80058000, 0x98, slot_list_for_each_queued, void(GuestAddr, GuestAddr, u32)) \
    X(80058098, 0x78, slot_list_clear, void(GuestAddr))                           \
    X(80058110, 0x50, slot_list_init, void(GuestAddr, GuestAddr, s32))            \
    X(800581AC, 0x44, slot_list_zero_entries, void(GuestAddr))
GAME_OBJECTS_SLOT_LIST_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::objects
