#pragma once
// The EEPROM manager: a game thread that owns a cache of the EEPROM and serves
// whole-image read and write requests, writing only the 8-byte blocks that
// changed. It talks to the serial bus only while it holds the serial token,
// which the controller manager keeps as the one message of its token queue.
#include "game/entry.h"
#include "game/os_bridges.h"
#include "game/record.h"

namespace game::core {

#define GAME_CORE_EEPROM_MANAGER_FIELDS(FIELD, ARRAY)          \
    ARRAY(request_slots, u32, 0x000, 4)                        \
    FIELD(reply_slot, u32, 0x010)                              \
    FIELD(request_queue, os::GuestMessageQueue, 0x014)         \
    FIELD(reply_queue, os::GuestMessageQueue, 0x02C)           \
    FIELD(token, u32, 0x044) /* the serial token while held */ \
    FIELD(request_code, u16, 0x048)                            \
    FIELD(request_buffer, GuestAddr, 0x04C)                    \
    FIELD(thread, os::GuestThread, 0x068)                      \
    FIELD(controller_manager, GuestAddr, 0x218)                \
    FIELD(type, u8, 0x21C) /* expected: 1 4 Kbit, 2 16 Kbit */ \
    FIELD(block_count, u16, 0x21E)                             \
    FIELD(cache, GuestAddr, 0x220)                             \
    FIELD(cache_valid, u8, 0x224)                              \
    FIELD(transfer, u8, 0x225) /* 1 probe or read, 2 write, 0 idle */
KESTRO_RECORD(EepromManager, 552, GAME_CORE_EEPROM_MANAGER_FIELDS);

// Request codes; the request message is the address of request_code.
inline constexpr u16 kEepromReadImage = 8;
inline constexpr u16 kEepromWriteImage = 9;
inline constexpr u16 kEepromStop = 4;
inline constexpr u8 kEepromTransferRead = 1;
inline constexpr u8 kEepromTransferWrite = 2;
inline constexpr u32 kEepromBlockSize = 8;

// The game's manager, its cache and its thread's stack.
inline constexpr GuestAddr kEepromManager = 0x800F95D0u;
inline constexpr GuestAddr kEepromCache = 0x800FA2F8u;
inline constexpr GuestAddr kEepromStackStart = 0x800F9FF8u;
inline constexpr GuestAddr kEepromStackEnd = kEepromCache;  // the cache follows the stack
inline constexpr GuestAddr kEepromStackRecord = 0x800FAB00u;
inline constexpr GuestAddr kEepromStackName = 0x800B0EC4u;  // ROM string
inline constexpr s32 kEepromThreadId = 20;
inline constexpr s32 kEepromThreadPriority = 16;
inline constexpr u32 kEepromTypeExpected = 2;  // 16 Kbit
// ROM data: the number of 8-byte blocks of each EEPROM type.
inline constexpr GuestAddr kEepromBlockCounts = 0x800A9A24u;

#define GAME_CORE_EEPROM_FUNCTIONS(X)                                                                        \
    X(8007CDA0, 0x2C, eeprom_take_token, void(GuestAddr))                                                    \
    X(8007CDCC, 0x30, eeprom_give_token, void(GuestAddr))                                                    \
    X(8007CDFC, 0x154, eeprom_probe_type, void(GuestAddr))                                                   \
    X(8007CF50, 0x60, eeprom_manager_init, void(GuestAddr, GuestAddr, u32, GuestAddr))                       \
    X(8007CFB0, 0x100, eeprom_read_block, s32(GuestAddr, u32, GuestAddr))                                    \
    X(8007D0B0, 0x13C, eeprom_write_block, s32(GuestAddr, u32, GuestAddr))                                   \
    X(8007D1EC, 0xD8, eeprom_write_image, s32(GuestAddr, GuestAddr))                                         \
    X(8007D2C4, 0xBC, eeprom_read_image, s32(GuestAddr, GuestAddr))                                          \
    X(8007D380, 0x108, eeprom_thread, void(GuestAddr))                                                       \
    X(8007D488, 0x80, start_eeprom_manager, void(GuestAddr, GuestAddr, u32, GuestAddr, s32, s32, GuestAddr)) \
    X(8007D508, 0x38, eeprom_wait, s32(GuestAddr))                                                           \
    X(8007D540, 0x50, eeprom_request_read, void(GuestAddr, GuestAddr))                                       \
    X(8007D590, 0x50, eeprom_request_write, void(GuestAddr, GuestAddr))
GAME_CORE_EEPROM_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
