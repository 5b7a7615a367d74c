#pragma once
// The object type registry: the type descriptors of the types a scene needs,
// made from the ROM's type table when the scene starts, sorted by type id, and
// the handlers their overlays' entries give, which object creation installs.
#include "game/entry.h"
#include "game/objects/render_data.h"
#include "game/record.h"

namespace game::engine {

// An entry of the ROM table of object types.
#define GAME_ENGINE_OBJECT_TYPE_ENTRY_FIELDS(FIELD, ARRAY)                                         \
    FIELD(id, u16, 0x00)                                                                           \
    FIELD(render_data_rom, u32, 0x04) /* segmented ROM address of the type's render-data header */ \
    FIELD(descriptor_rom, u32, 0x08)  /* the type's 60 bytes of descriptor data; 0 = none */
KESTRO_RECORD(ObjectTypeEntry, 12, GAME_ENGINE_OBJECT_TYPE_ENTRY_FIELDS);

// A type's descriptor. Its first 60 bytes come from the ROM; the extra blocks
// hold ROM addresses there and their loaded heap blocks afterwards.
#define GAME_ENGINE_TYPE_DESCRIPTOR_FIELDS(FIELD, ARRAY) \
    FIELD(render_kind, u8, 0x00)                         \
    FIELD(update_level, u8, 0x01)                        \
    FIELD(group_bits, u8, 0x02)                          \
    FIELD(default_z, f32, 0x04)                          \
    ARRAY(start_rot, f32, 0x08, 3)                       \
    ARRAY(start_scale, f32, 0x14, 3)                     \
    FIELD(texture_format, u8, 0x20)                      \
    ARRAY(colours, u8, 0x21, 8)                          \
    FIELD(reach_x, s16, 0x2A)                            \
    FIELD(reach_y, s16, 0x2C)                            \
    FIELD(wants_body, u8, 0x2E)                          \
    FIELD(extra_block_a, GuestAddr, 0x30)                \
    FIELD(extra_block_b, GuestAddr, 0x34)                \
    FIELD(type_id, u16, 0x3C)                            \
    FIELD(in_overlay, u8, 0x3E)                          \
    FIELD(overlay_address, GuestAddr, 0x40)              \
    FIELD(handler, GuestAddr, 0x44)                      \
    FIELD(render_data, objects::RenderData, 0x48)        \
    FIELD(map_word, u32, 0x90)                           \
    FIELD(frozen, u8, 0x94)
KESTRO_RECORD(TypeDescriptor, 152, GAME_ENGINE_TYPE_DESCRIPTOR_FIELDS);

// Up to 165 descriptors; after a registration slots 0..count-1 hold them in
// ascending type id order and the others are 0.
#define GAME_ENGINE_TYPE_REGISTRY_FIELDS(FIELD, ARRAY) \
    FIELD(count, u8, 0x00)                             \
    ARRAY(slots, GuestAddr, 0x04, 165)
KESTRO_RECORD(TypeRegistry, 664, GAME_ENGINE_TYPE_REGISTRY_FIELDS);

// The loaded copy of a type's render-data header: where the type's entry
// function is, either in an overlay (descriptor inline) or in the main segment.
#define GAME_ENGINE_TYPE_ENTRY_RECORD_FIELDS(FIELD, ARRAY) \
    FIELD(in_overlay, u8, 0x04)                            \
    FIELD(entry, u32, 0x08) /* the overlay's descriptor, or the entry's vram */
KESTRO_RECORD(TypeEntryRecord, 12, GAME_ENGINE_TYPE_ENTRY_RECORD_FIELDS);

inline constexpr u16 kNoTypeId = 0xFFFF;
inline constexpr u32 kDescriptorRomSize = 60;
inline constexpr u32 kRegistrySlots = 165;
inline constexpr s32 kMaxNewTypes = 164;
// The type table (ROM data) and how many of its entries are searched.
inline constexpr GuestAddr kObjectTypeTable = 0x800A1090u;
inline constexpr u32 kObjectTypeTableSearched = 1582;
// Entry loaders by render-data kind (ROM data).
inline constexpr GuestAddr kTypeEntryLoaders = 0x800A5AC0u;
// The registries, one per player slot, behind the word naming the current one.
inline constexpr GuestAddr kTypeRegistries = 0x800F84D8u;
inline constexpr u32 kTypeRegistryBlockSize = 668;
// The id list of a registration, on its stack.
inline constexpr u32 kCollectListLength = 2178;

namespace var {
inline constexpr Global<GuestAddr> type_registry{0x800F84D4u};
// The collector: ids collected, start of the list and its write position.
inline constexpr Global<s32> collect_count{0x800DA830u};
inline constexpr Global<GuestAddr> collect_start{0x800DA834u};
inline constexpr Global<GuestAddr> collect_write{0x800DA838u};
}  // namespace var

inline constexpr s32 kGetDescriptorNoIdLine = 149;
inline constexpr s32 kGetDescriptorUnknownLine = 161;
inline constexpr s32 kRenderDataUnassignedLine = 315;
inline constexpr s32 kNoHandlerLine = 588;
inline constexpr s32 kTypeNotInTableLine = 590;
inline constexpr s32 kHandlersMissingLine = 607;
inline constexpr s32 kBlockALine = 652;
inline constexpr s32 kTooManyTypesLine = 655;
inline constexpr s32 kNoDescriptorLine = 665;
inline constexpr s32 kBlockBLine = 673;

#define GAME_ENGINE_OBJECT_TYPES_FUNCTIONS(X)                                        \
    X(80050AFC, 0x3C, type_data_buffers_free, void(GuestAddr))                       \
    X(80050B38, 0x110, type_data_load, void(u16, GuestAddr))                         \
    X(80050C48, 0x44, rom_read_u16, s16(u32))                                        \
    X(80050C8C, 0x64, object_type_table_find, GuestAddr(u16))                        \
    X(80050CF0, 0x84, rom_block_load, GuestAddr(u32))                                \
    X(80050D74, 0x3C, type_descriptor_free_blocks, void(GuestAddr))                  \
    X(80050DB0, 0x48, type_descriptor_load_block_a, u32(GuestAddr))                  \
    X(80050DF8, 0x48, type_descriptor_load_block_b, u32(GuestAddr))                  \
    X(80050E40, 0xA0, type_descriptor_load, u32(GuestAddr, u16))                     \
    X(80050EE0, 0x4C, type_descriptor_alloc, GuestAddr())                            \
    X(80050F2C, 0xA0, type_registry_alloc_descriptors, u32(GuestAddr, s32))          \
    X(80050FCC, 0x134, type_registry_sort, void(GuestAddr))                          \
    X(80051100, 0x94, type_registry_find, GuestAddr(u16))                            \
    X(80051194, 0x6C, object_type_get_descriptor, GuestAddr(u16))                    \
    X(80051200, 0x58, type_registry_contains, u32(u16))                              \
    X(80051258, 0xF0, u16_list_contains, u32(GuestAddr, s32, u16))                   \
    X(80051348, 0x20, type_collect_begin, void(GuestAddr))                           \
    X(80051368, 0x90, type_collect_id, u32(u16))                                     \
    X(800513F8, 0x20, type_collect_object, u32(GuestAddr))                           \
    X(80051418, 0xEC, type_collect_needed, s32(GuestAddr, GuestAddr, GuestAddr))     \
    X(80051504, 0x108, type_descriptor_load_render_data, u32(GuestAddr))             \
    X(800516D0, 0x64, type_entry_locate, GuestAddr(GuestAddr, GuestAddr))            \
    X(80051734, 0x24, type_entry_loader, GuestAddr(GuestAddr))                       \
    X(80051758, 0x24, type_entry_loader_2, GuestAddr(GuestAddr))                     \
    X(8005177C, 0x24, type_entry_loader_3, GuestAddr(GuestAddr))                     \
    X(800517A0, 0x54, object_type_resolve_handler, GuestAddr(GuestAddr, u16))        \
    X(800517F4, 0x44, type_descriptor_assign, u32(GuestAddr, u16))                   \
    X(80051838, 0xC0, type_registry_assign_new, s32(GuestAddr, GuestAddr, s32))      \
    X(800518F8, 0xC8, object_types_resolve_handlers, void(GuestAddr, s32))           \
    X(800519C0, 0x100, object_types_register, u32(GuestAddr, GuestAddr, GuestAddr))  \
    X(80051AC0, 0x88, type_descriptors_apply_unfrozen, u8(GuestAddr, GuestAddr, u8)) \
    X(80051B48, 0x64, type_descriptor_release, u32(GuestAddr))                       \
    X(80051BAC, 0x3C, type_release_by_id, void(u16))                                 \
    X(80051BE8, 0x3C, object_types_release_unfrozen, void(GuestAddr))                \
    X(80051C24, 0x5C, type_registry_init, void(GuestAddr))
GAME_ENGINE_OBJECT_TYPES_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::engine
