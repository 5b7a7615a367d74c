#include "kestro/guest_memory.h"

#include <cstdio>
#include <cstring>

#include "platform/virtual_memory.h"

namespace kestro {

namespace {
std::uint8_t* g_rdram = nullptr;

// 32-byte vectors: GCC turns the shifts below into AVX2 or SSE2 code on
// x86-64 and into plain integer code where there is no vector unit.
using U16x16 = std::uint16_t __attribute__((vector_size(32)));
using U32x8 = std::uint32_t __attribute__((vector_size(32)));

// Copies whole 32-byte blocks, reversing the four bytes of every word (swap
// the halves of each word, then the bytes of each half). Returns the bytes copied.
[[gnu::always_inline]] inline std::size_t reverse_words_body(std::uint8_t* out, const std::uint8_t* in, std::size_t size) {
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        U32x8 w;
        std::memcpy(&w, in + i, 32);
        w = (w << 16) | (w >> 16);
        U16x16 v;
        std::memcpy(&v, &w, 32);
        v = (v << 8) | (v >> 8);
        std::memcpy(out + i, &v, 32);
    }
    return i;
}

using ReverseWordsFunc = std::size_t (*)(std::uint8_t*, const std::uint8_t*, std::size_t);

std::size_t reverse_words_baseline(std::uint8_t* out, const std::uint8_t* in, std::size_t size) {
    return reverse_words_body(out, in, size);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// Twice the width where the processor has AVX2. Chosen at the first call
// rather than through an ifunc, which the sanitizers' start-up cannot run.
[[gnu::target("avx2")]] std::size_t reverse_words_avx2(std::uint8_t* out, const std::uint8_t* in, std::size_t size) {
    return reverse_words_body(out, in, size);
}

ReverseWordsFunc pick_reverse_words() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? reverse_words_avx2 : reverse_words_baseline;
}
#else
ReverseWordsFunc pick_reverse_words() { return reverse_words_baseline; }
#endif

bool refuse(const char* what, std::uint32_t addr, std::size_t size) {
    std::fprintf(stderr, "[WARN] %s refused: guest range 0x%08X + 0x%zX leaves guest memory\n", what, addr, size);
    return false;
}
}  // namespace

void reverse_word_bytes(std::uint8_t* out, const std::uint8_t* in, std::size_t size) {
    static const ReverseWordsFunc blocks = pick_reverse_words();
    std::size_t i = blocks(out, in, size);
    for (; i + 4 <= size; i += 4) {
        std::uint32_t w;
        std::memcpy(&w, in + i, 4);
        w = __builtin_bswap32(w);
        std::memcpy(out + i, &w, 4);
    }
}

std::uint8_t* reserve_guest_memory() {
    if (g_rdram) return g_rdram;
    void* base = platform::reserve_address_space(kGuestReservation);
    if (!base) return nullptr;
    if (!platform::commit_read_write(base, kGuestWindow)) {
        platform::release_address_space(base, kGuestReservation);
        return nullptr;
    }
    g_rdram = static_cast<std::uint8_t*>(base);
    return g_rdram;
}

bool release_guest_memory() {
    const bool released = platform::release_address_space(g_rdram, kGuestReservation);
    g_rdram = nullptr;
    return released;
}

std::uint8_t* guest_memory() { return g_rdram; }

bool copy_to_guest(std::uint8_t* rdram, std::uint32_t addr, const void* src, std::size_t size) {
    if (!guest_range_ok(addr, size)) return refuse("Copy to guest memory", addr, size);
    const auto* in = static_cast<const std::uint8_t*>(src);
    std::size_t i = 0;
    // Unaligned head, whole words (byte-swapped), tail.
    for (; i < size && ((addr + i) & 3u) != 0; ++i) write_u8(rdram, addr + static_cast<std::uint32_t>(i), in[i]);
    // From here guest words are host words at consecutive host offsets.
    const std::size_t words = (size - i) & ~std::size_t{3};
    reverse_word_bytes(rdram + guest_offset(addr + static_cast<std::uint32_t>(i)), in + i, words);
    i += words;
    for (; i < size; ++i) write_u8(rdram, addr + static_cast<std::uint32_t>(i), in[i]);
    return true;
}

bool copy_from_guest(std::uint8_t* rdram, std::uint32_t addr, void* dst, std::size_t size) {
    if (!guest_range_ok(addr, size)) return refuse("Copy from guest memory", addr, size);
    auto* out = static_cast<std::uint8_t*>(dst);
    for (std::size_t i = 0; i < size; ++i) out[i] = read_u8(rdram, addr + static_cast<std::uint32_t>(i));
    return true;
}

bool fill_guest(std::uint8_t* rdram, std::uint32_t addr, std::uint8_t value, std::size_t size) {
    if (!guest_range_ok(addr, size)) return refuse("Fill of guest memory", addr, size);
    for (std::size_t i = 0; i < size; ++i) write_u8(rdram, addr + static_cast<std::uint32_t>(i), value);
    return true;
}

}  // namespace kestro
