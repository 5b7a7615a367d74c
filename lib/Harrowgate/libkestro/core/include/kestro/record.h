#pragma once
// Typed views of guest records, generated from one layout declaration per
// record, for the runtime and game code alike. The declaration is an X-macro
// that lists each field once, in offset order, as FIELD(name, type, offset) or
// ARRAY(name, type, offset, count):
//
//   #define GAME_CORE_HEAP_BLOCK_FIELDS(FIELD, ARRAY)
//       FIELD(magic, u16, 0x00)
//       FIELD(size, u32, 0x0C)
//   KESTRO_RECORD(HeapBlock, 16, GAME_CORE_HEAP_BLOCK_FIELDS);
//
// For each field the view has `name()`, `set_name(v)`, `name_addr()` and the
// constant `name_offset`; an array field takes an index (`name(i)`,
// `set_name(i, v)`, `name_addr(i)`) and adds `name_count`. A field whose type
// is another record returns that record's view, and setting it copies the
// record. `kSize` is the record's size, `kFields` its layout table; a
// compile-time check rejects fields that are out of order, overlap, are
// misaligned or pass the end. Gaps (fields nobody reads yet) are fine.
//
// Field types are the guest's scalars (8- to 64-bit integers, enums, float,
// double), other records, and HostU64 for the few words the runtime keeps in a
// record for itself in host byte order.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "kestro/guest_memory.h"

namespace kestro {

// Base of the views that KESTRO_RECORD generates: a guest address and the
// memory it lives in. A view is a handle, like a pointer: copying it does not
// copy the record, and a const view still writes.
class RecordView {
public:
    constexpr RecordView(std::uint8_t* rdram, std::uint32_t addr) : rdram_(rdram), addr_(addr) {}
    // From any handle on guest memory that carries its `rdram` (game code's Guest).
    template <class Handle>
    requires requires(const Handle& h) {
        { h.rdram } -> std::convertible_to<std::uint8_t*>;
    }
    RecordView(const Handle& h, std::uint32_t addr) : rdram_(h.rdram), addr_(addr) {}

    std::uint32_t addr() const { return addr_; }
    std::uint8_t* rdram() const { return rdram_; }

protected:
    std::uint8_t* rdram_;
    std::uint32_t addr_;
};

// A 64-bit word the runtime keeps in a guest record in host byte order (a host
// pointer, a count only the runtime reads), not as the guest's two words.
struct HostU64 {
    std::uint64_t value;
};

struct FieldInfo {
    const char* name;
    std::uint32_t offset;
    std::uint32_t size;   // of one element
    std::uint32_t count;  // 1 for a plain field
    std::uint32_t align;
};

// Index of the first field that starts before the previous one ends, is not
// aligned to its type, is an empty array or passes the record's end; -1 when
// the layout is sound.
template <std::size_t N>
constexpr int first_bad_field(const FieldInfo (&fields)[N], std::uint32_t record_size) {
    std::uint64_t end = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const FieldInfo& f = fields[i];
        const std::uint64_t field_end = std::uint64_t{f.offset} + std::uint64_t{f.size} * f.count;
        if (f.offset < end || f.align == 0 || f.offset % f.align != 0 || f.count == 0 || field_end > record_size)
            return static_cast<int>(i);
        end = field_end;
    }
    return -1;
}

template <std::size_t N>
constexpr std::uint32_t record_align(const FieldInfo (&fields)[N]) {
    std::uint32_t align = 1;
    for (std::size_t i = 0; i < N; ++i)
        if (fields[i].align > align) align = fields[i].align;
    return align;
}

template <class T>
constexpr std::uint32_t guest_size() {
    if constexpr (std::is_base_of_v<RecordView, T>) return T::kSize;
    else return sizeof(T);
}

template <class T>
constexpr std::uint32_t guest_align() {
    if constexpr (std::is_base_of_v<RecordView, T>) return T::kAlign;
    else return sizeof(T);
}

// Copies a record's bytes (ascending, as a structure assignment would).
void copy_record_bytes(std::uint8_t* rdram, std::uint32_t dst, std::uint32_t src, std::uint32_t size);

// A value of type T at a guest address: a scalar, or a view for a record type.
template <class T>
inline T load(std::uint8_t* rdram, std::uint32_t a) {
    if constexpr (std::is_base_of_v<RecordView, T>) return T(rdram, a);
    else if constexpr (std::is_same_v<T, HostU64>) {
        HostU64 v;
        std::memcpy(&v.value, rdram + guest_offset(a), sizeof v.value);
        return v;
    } else if constexpr (std::is_enum_v<T>) return static_cast<T>(load<std::underlying_type_t<T>>(rdram, a));
    else if constexpr (std::is_same_v<T, float>) return read_f32(rdram, a);
    else if constexpr (std::is_same_v<T, double>) return read_f64(rdram, a);
    else if constexpr (sizeof(T) == 1) return static_cast<T>(read_u8(rdram, a));
    else if constexpr (sizeof(T) == 2) return static_cast<T>(read_u16(rdram, a));
    else if constexpr (sizeof(T) == 4) return static_cast<T>(read_u32(rdram, a));
    else return static_cast<T>(read_u64(rdram, a));
}

// Stores a scalar, or copies a whole record from the record `v` views.
template <class T>
inline void store(std::uint8_t* rdram, std::uint32_t a, T v) {
    if constexpr (std::is_base_of_v<RecordView, T>) copy_record_bytes(rdram, a, v.addr(), T::kSize);
    else if constexpr (std::is_same_v<T, HostU64>) std::memcpy(rdram + guest_offset(a), &v.value, sizeof v.value);
    else if constexpr (std::is_enum_v<T>)
        store<std::underlying_type_t<T>>(rdram, a, static_cast<std::underlying_type_t<T>>(v));
    else if constexpr (std::is_same_v<T, float>) write_f32(rdram, a, v);
    else if constexpr (std::is_same_v<T, double>) write_f64(rdram, a, v);
    else if constexpr (sizeof(T) == 1) write_u8(rdram, a, static_cast<std::uint8_t>(v));
    else if constexpr (sizeof(T) == 2) write_u16(rdram, a, static_cast<std::uint16_t>(v));
    else if constexpr (sizeof(T) == 4) write_u32(rdram, a, static_cast<std::uint32_t>(v));
    else write_u64(rdram, a, static_cast<std::uint64_t>(v));
}

}  // namespace kestro

#define KESTRO_RECORD_FIELD_(name, T, off)                                       \
    static constexpr ::std::uint32_t name##_offset = (off);                      \
    T name() const { return ::kestro::load<T>(rdram_, addr_ + (off)); }          \
    void set_##name(T v) const { ::kestro::store<T>(rdram_, addr_ + (off), v); } \
    ::std::uint32_t name##_addr() const { return addr_ + (off); }

#define KESTRO_RECORD_ARRAY_(name, T, off, n)                                                                      \
    static constexpr ::std::uint32_t name##_offset = (off);                                                        \
    static constexpr ::std::uint32_t name##_count = (n);                                                           \
    ::std::uint32_t name##_addr(::std::uint32_t i) const { return addr_ + (off) + i * ::kestro::guest_size<T>(); } \
    T name(::std::uint32_t i) const { return ::kestro::load<T>(rdram_, name##_addr(i)); }                          \
    void set_##name(::std::uint32_t i, T v) const { ::kestro::store<T>(rdram_, name##_addr(i), v); }

#define KESTRO_RECORD_FIELD_INFO_(name, T, off) {#name, (off), ::kestro::guest_size<T>(), 1, ::kestro::guest_align<T>()},
#define KESTRO_RECORD_ARRAY_INFO_(name, T, off, n) \
    {#name, (off), ::kestro::guest_size<T>(), (n), ::kestro::guest_align<T>()},

#define KESTRO_RECORD(Name, Size, FIELDS)                                                                                 \
    struct Name : ::kestro::RecordView {                                                                                  \
        using RecordView::RecordView;                                                                                     \
        static constexpr ::std::uint32_t kSize = (Size);                                                                  \
        static constexpr ::kestro::FieldInfo kFields[] = {FIELDS(KESTRO_RECORD_FIELD_INFO_, KESTRO_RECORD_ARRAY_INFO_)};  \
        static constexpr ::std::uint32_t kAlign = ::kestro::record_align(kFields);                                        \
        FIELDS(KESTRO_RECORD_FIELD_, KESTRO_RECORD_ARRAY_)                                                                \
    };                                                                                                                    \
    static_assert(::kestro::first_bad_field(Name::kFields, Name::kSize) < 0,                                              \
                  #Name ": a field is out of offset order, overlaps the one before it, is misaligned or passes the end"); \
    static_assert(Name::kSize % Name::kAlign == 0, #Name ": the size is not a multiple of the record's alignment")
