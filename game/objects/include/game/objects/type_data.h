#pragma once
// Per-type data: for each object type three heap blocks of fixed-size
// elements (26, 14 and 6 bytes) read from the ROM when the type is registered,
// kept in one static table indexed by type id.
#include "game/entry.h"
#include "game/record.h"

namespace game::objects {

#define GAME_OBJECTS_TYPE_DATA_RECORD_FIELDS(FIELD, ARRAY) \
    FIELD(first_count, s32, 0x00)                          \
    FIELD(first, GuestAddr, 0x04)                          \
    FIELD(second_count, s32, 0x08)                         \
    FIELD(second, GuestAddr, 0x0C)                         \
    FIELD(third_count, s32, 0x10)                          \
    FIELD(third, GuestAddr, 0x14)
KESTRO_RECORD(TypeDataRecord, 24, GAME_OBJECTS_TYPE_DATA_RECORD_FIELDS);

// The record of type T is at kTypeDataTable + 24 (T - kFirstDataType).
inline constexpr GuestAddr kTypeDataTable = 0x800DB450u;
inline constexpr u32 kTypeDataRecordCount = 2178;
inline constexpr u16 kFirstDataType = 0x4001;
inline constexpr s32 kNoTypeDataIndex = -1;
inline constexpr u32 kFirstElementSize = 26;
inline constexpr u32 kSecondElementSize = 14;
inline constexpr u32 kThirdElementSize = 6;

#define GAME_OBJECTS_TYPE_DATA_FUNCTIONS(X)                       \
    X(8005B940, 0x2C, type_data_table_clear, void())              \
    X(8005B96C, 0x7C, type_data_record_release, void(GuestAddr))  \
    X(8005B9E8, 0x48, type_data_release_all, void())              \
    X(8005BA30, 0x10, type_data_index, s32(u32))                  \
    X(8005BA40, 0x40, type_data_free, void(u32))                  \
    X(8005BA80, 0xA8, type_data_load_first, void(u32, u32, u32))  \
    X(8005BB28, 0x50, type_data_get_first_count, s32(u32))        \
    X(8005BB78, 0x50, type_data_get_first, GuestAddr(u32))        \
    X(8005BBC8, 0xA0, type_data_load_second, void(u32, u32, u32)) \
    X(8005BC68, 0x50, type_data_get_second_count, s32(u32))       \
    X(8005BCB8, 0x50, type_data_get_second, GuestAddr(u32))       \
    X(8005BD08, 0xA0, type_data_load_third, void(u32, u32, u32))  \
    X(8005BDA8, 0x50, type_data_get_third_count, s32(u32))        \
    X(8005BDF8, 0x58, type_data_get_third, GuestAddr(u32))
GAME_OBJECTS_TYPE_DATA_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::objects
