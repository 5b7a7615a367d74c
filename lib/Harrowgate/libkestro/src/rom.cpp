#include "kestro/rom.h"

#include <xxhash.h>
#if defined(__x86_64__)
// Picks the widest vector unit the processor has (AVX2, AVX-512) at run time.
#include <xxh_x86dispatch.h>
#endif

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>
#include <utility>

#include "kestro/files.h"
#include "kestro/game_registry.h"
#include "kestro/guest_memory.h"
#include "kestro/runtime_state.h"
#include "platform/files.h"

namespace kestro {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kInternalNameOffset = 0x20;
// Far above the largest cartridge (64 MiB) and any archive holding one; a
// bigger pick is some other file and is not read into memory.
constexpr std::uintmax_t kMaxRomFileSize = std::uintmax_t{512} << 20;

std::atomic<RomLoaderCallback> g_rom_loader{nullptr};

std::vector<std::uint8_t>& rom_image() {
    // Never destroyed: the program ends without running static destructors.
    static auto* image = new std::vector<std::uint8_t>();
    return *image;
}

void remove_stored_rom(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
    if (ec) {
        std::fprintf(stderr, "[Error] Could not remove the stored ROM %s: %s\n", platform::path_to_utf8(path).c_str(),
                     ec.message().c_str());
    }
}

// The stored ROM's bytes when they hash to the entry's value; otherwise the
// file is deleted and the result is empty.
std::vector<std::uint8_t> read_valid_stored_rom(const GameEntry& entry) {
    const fs::path path = get_stored_rom_path(entry.game_id);
    std::vector<std::uint8_t> data = read_file_bytes(path, kMaxRomFileSize);
    if (!data.empty() && hash_rom_image(data) == entry.rom_hash) return data;
    remove_stored_rom(path);
    return {};
}

struct HashStateDeleter {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

// 16-byte vectors: GCC turns the shift below into SSE2 on x86-64 and into
// plain integer code where there is no vector unit.
using U16x8 = std::uint16_t __attribute__((vector_size(16)));

// Swaps the two bytes of every 16-bit pair.
void swap_halfword_bytes(std::uint8_t* p, std::size_t size) {
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        U16x8 v;
        std::memcpy(&v, p + i, 16);
        v = (v << 8) | (v >> 8);
        std::memcpy(p + i, &v, 16);
    }
    for (; i + 2 <= size; i += 2) std::swap(p[i], p[i + 1]);
}

}  // namespace

RomByteOrder detect_rom_byte_order(std::span<const std::uint8_t> data) {
    if (data.size() < 4) return RomByteOrder::Unknown;
    const std::uint8_t b0 = data[0], b1 = data[1], b2 = data[2], b3 = data[3];
    if (b0 == 0x80 && b1 == 0x37 && b2 == 0x12 && b3 == 0x40) return RomByteOrder::BigEndian;
    if (b0 == 0x37 && b1 == 0x80 && b2 == 0x40 && b3 == 0x12) return RomByteOrder::ByteSwapped;
    if (b0 == 0x40 && b1 == 0x12 && b2 == 0x37 && b3 == 0x80) return RomByteOrder::LittleEndian;
    return RomByteOrder::Unknown;
}

void convert_rom_to_big_endian(std::span<std::uint8_t> data, RomByteOrder order) {
    switch (order) {
    case RomByteOrder::ByteSwapped: swap_halfword_bytes(data.data(), data.size()); break;
    case RomByteOrder::LittleEndian: reverse_word_bytes(data.data(), data.data(), data.size()); break;
    case RomByteOrder::BigEndian:
    case RomByteOrder::Unknown: break;
    }
}

std::uint64_t hash_rom_image(std::span<const std::uint8_t> image) { return XXH3_64bits(image.data(), image.size()); }

std::optional<std::uint64_t> hash_rom_file(const fs::path& file) {
    std::error_code ec;
    if (fs::is_directory(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::in | std::ios::binary);
    if (!in) return std::nullopt;
    std::unique_ptr<XXH3_state_t, HashStateDeleter> state(XXH3_createState());
    if (!state || XXH3_64bits_reset(state.get()) != XXH_OK) return std::nullopt;

    // Small pieces keep the start-up check from touching 64 MiB of fresh memory.
    std::vector<char> buffer(std::size_t{64} << 10);
    std::uint64_t total = 0;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        XXH3_64bits_update(state.get(), buffer.data(), got);
        total += got;
    }
    if (in.bad() || !in.eof() || total == 0) return std::nullopt;
    return XXH3_64bits_digest(state.get());
}

void set_rom_loader_callback(RomLoaderCallback callback) { g_rom_loader.store(callback); }

fs::path get_stored_rom_path(const std::string& game_id) {
    return append_path_suffix(get_app_folder() / platform::utf8_to_path(game_id), ".z64");
}

RomCheckResult select_rom_for_game(const fs::path& rom_file, const std::string& game_id) {
    const std::optional<GameEntry> entry = find_game(game_id);
    if (!entry) return RomCheckResult::UnknownGame;

    std::error_code ec;
    if (const std::uintmax_t size = fs::file_size(rom_file, ec); !ec && size > kMaxRomFileSize) {
        return RomCheckResult::NotARom;
    }
    std::vector<std::uint8_t> data = read_file_bytes(rom_file, kMaxRomFileSize);
    if (data.empty()) return RomCheckResult::FileUnreadable;

    if (RomLoaderCallback loader = g_rom_loader.load(); loader && detect_rom_byte_order(data) == RomByteOrder::Unknown) {
        std::vector<std::uint8_t> extracted = loader(data);
        if (!extracted.empty()) data = std::move(extracted);
    }

    if (data.size() < 4) return RomCheckResult::NotARom;
    data.resize((data.size() + 3) & ~std::size_t{3}, 0);
    const RomByteOrder order = detect_rom_byte_order(data);
    if (order == RomByteOrder::Unknown) return RomCheckResult::NotARom;
    convert_rom_to_big_endian(data, order);

    if (hash_rom_image(data) == entry->rom_hash) {
        if (!write_file_replacing(get_stored_rom_path(game_id), data)) return RomCheckResult::StoreFailed;
        return RomCheckResult::Ok;
    }

    const std::string& name = entry->internal_name;
    if (name.empty()) return RomCheckResult::WrongVersion;
    const bool name_matches = data.size() >= kInternalNameOffset + name.size() &&
                              std::memcmp(data.data() + kInternalNameOffset, name.data(), name.size()) == 0;
    return name_matches ? RomCheckResult::WrongVersion : RomCheckResult::WrongGame;
}

bool check_stored_rom(const GameEntry& entry) {
    const fs::path path = get_stored_rom_path(entry.game_id);
    const std::optional<std::uint64_t> hash = hash_rom_file(path);
    if (hash && *hash == entry.rom_hash) return true;
    remove_stored_rom(path);
    return false;
}

void check_stored_roms() {
    RuntimeState& s = runtime_state();
    std::vector<GameEntry> entries;
    {
        std::lock_guard lock(s.games_mutex);
        for (const auto& [id, entry] : s.games) entries.push_back(entry);
    }
    std::set<std::string> valid;
    for (const GameEntry& entry : entries) {
        if (check_stored_rom(entry)) valid.insert(entry.game_id);
    }
    s.valid_rom_games = std::move(valid);
}

bool load_stored_rom(const std::string& game_id) {
    const std::optional<GameEntry> entry = find_game(game_id);
    if (!entry) return false;
    std::vector<std::uint8_t> data = read_valid_stored_rom(*entry);
    if (data.empty()) return false;
    set_rom_image(std::move(data));
    return true;
}

bool is_rom_available_for_game(const std::string& game_id) { return runtime_state().valid_rom_games.count(game_id) != 0; }

void set_rom_image(std::vector<std::uint8_t>&& image) { rom_image() = std::move(image); }

std::span<const std::uint8_t> get_rom_image() {
    const std::vector<std::uint8_t>& image = rom_image();
    return {image.data(), image.size()};
}

}  // namespace kestro
