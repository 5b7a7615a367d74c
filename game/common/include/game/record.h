#pragma once
// Typed views of guest records, generated from one layout declaration per
// record. The declaration is an X-macro that lists each field once, in offset
// order, as FIELD(name, type, offset) or ARRAY(name, type, offset, count):
//
//   #define GAME_CORE_HEAP_BLOCK_FIELDS(FIELD, ARRAY)
//       FIELD(magic, u16, 0x00)
//       FIELD(size, u32, 0x0C)
//   GAME_RECORD(HeapBlock, 16, GAME_CORE_HEAP_BLOCK_FIELDS);
//
// For each field the view has `name()`, `set_name(v)`, `name_addr()` and the
// constant `name_offset`; an array field takes an index (`name(i)`,
// `set_name(i, v)`, `name_addr(i)`) and adds `name_count`. A field whose type
// is another record returns that record's view, and setting it copies the
// record. `kSize` is the record's size, `kFields` its layout table; a
// compile-time check rejects fields that are out of order, overlap, are
// misaligned or pass the end. Gaps (fields nobody reads yet) are fine.
#include <cstddef>

#include "game/guest.h"

namespace game {

struct FieldInfo {
    const char* name;
    u32 offset;
    u32 size;   // of one element
    u32 count;  // 1 for a plain field
    u32 align;
};

// Index of the first field that starts before the previous one ends, is not
// aligned to its type, is an empty array or passes the record's end; -1 when
// the layout is sound.
template <std::size_t N>
constexpr int first_bad_field(const FieldInfo (&fields)[N], u32 record_size) {
    u64 end = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const FieldInfo& f = fields[i];
        const u64 field_end = u64{f.offset} + u64{f.size} * f.count;
        if (f.offset < end || f.align == 0 || f.offset % f.align != 0 || f.count == 0 || field_end > record_size)
            return static_cast<int>(i);
        end = field_end;
    }
    return -1;
}

template <std::size_t N>
constexpr u32 record_align(const FieldInfo (&fields)[N]) {
    u32 align = 1;
    for (std::size_t i = 0; i < N; ++i)
        if (fields[i].align > align) align = fields[i].align;
    return align;
}

}  // namespace game

#define GAME_RECORD_FIELD_(name, T, off)                                       \
    static constexpr ::std::uint32_t name##_offset = (off);                    \
    T name() const { return ::game::load<T>(rdram_, addr_ + (off)); }          \
    void set_##name(T v) const { ::game::store<T>(rdram_, addr_ + (off), v); } \
    ::game::GuestAddr name##_addr() const { return addr_ + (off); }

#define GAME_RECORD_ARRAY_(name, T, off, n)                                                                        \
    static constexpr ::std::uint32_t name##_offset = (off);                                                        \
    static constexpr ::std::uint32_t name##_count = (n);                                                           \
    ::game::GuestAddr name##_addr(::std::uint32_t i) const { return addr_ + (off) + i * ::game::guest_size<T>(); } \
    T name(::std::uint32_t i) const { return ::game::load<T>(rdram_, name##_addr(i)); }                            \
    void set_##name(::std::uint32_t i, T v) const { ::game::store<T>(rdram_, name##_addr(i), v); }

#define GAME_RECORD_FIELD_INFO_(name, T, off)    {#name, (off), ::game::guest_size<T>(), 1, ::game::guest_align<T>()},
#define GAME_RECORD_ARRAY_INFO_(name, T, off, n) {#name, (off), ::game::guest_size<T>(), (n), ::game::guest_align<T>()},

#define GAME_RECORD(Name, Size, FIELDS)                                                                                   \
    struct Name : ::game::RecordView {                                                                                    \
        using RecordView::RecordView;                                                                                     \
        static constexpr ::std::uint32_t kSize = (Size);                                                                  \
        static constexpr ::game::FieldInfo kFields[] = {FIELDS(GAME_RECORD_FIELD_INFO_, GAME_RECORD_ARRAY_INFO_)};        \
        static constexpr ::std::uint32_t kAlign = ::game::record_align(kFields);                                          \
        FIELDS(GAME_RECORD_FIELD_, GAME_RECORD_ARRAY_)                                                                    \
    };                                                                                                                    \
    static_assert(::game::first_bad_field(Name::kFields, Name::kSize) < 0,                                                \
                  #Name ": a field is out of offset order, overlaps the one before it, is misaligned or passes the end"); \
    static_assert(Name::kSize % Name::kAlign == 0, #Name ": the size is not a multiple of the record's alignment")
