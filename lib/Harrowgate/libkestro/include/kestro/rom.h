#pragma once
// ROM identification and the stored ROM. The player's ROM is checked once
// (byte order, XXH3-64 hash, header name) and stored in the app folder as
// <game id>.z64 in big-endian order; every later start boots from that copy.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kestro/game_entry.h"

namespace kestro {

// Result of select_rom_for_game. The numbers are what the command line and the
// launcher report on.
enum class RomCheckResult : std::uint32_t {
    Ok = 0,               // the right ROM; it is now stored in the app folder
    FileUnreadable = 1,   // the file cannot be read or is empty
    NotARom = 2,          // no N64 byte-order mark at the start, or under 4 bytes
    WrongGame = 3,        // the header's internal name is another game's
    UnsupportedGame = 4,  // a game that is not supported yet (the check never gives it)
    WrongVersion = 5,     // the right game, but another version or a modified image
    UnknownGame = 6,      // the game id is not registered
    StoreFailed = 7,      // the right ROM, but writing it to the app folder failed
};

// Byte order of a ROM image, told by its first four bytes.
enum class RomByteOrder {
    BigEndian,     // 80 37 12 40 (.z64), the order the runtime uses
    ByteSwapped,   // 37 80 40 12 (.v64): the bytes of every 16-bit pair swapped
    LittleEndian,  // 40 12 37 80 (.n64): the bytes of every 32-bit word reversed
    Unknown,       // not a ROM image, or fewer than 4 bytes
};

RomByteOrder detect_rom_byte_order(std::span<const std::uint8_t> data);

// Converts an image of the given order to big-endian in place. The size must
// be a multiple of 4; BigEndian and Unknown leave the data as it is.
void convert_rom_to_big_endian(std::span<std::uint8_t> data, RomByteOrder order);

// XXH3-64 with seed 0, as the game table's ROM hashes are computed.
std::uint64_t hash_rom_image(std::span<const std::uint8_t> image);
// The same hash of a whole file, read in small pieces; nothing when the file
// cannot be read or is empty.
std::optional<std::uint64_t> hash_rom_file(const std::filesystem::path& file);

// The port's reader of archived ROMs: gets the bytes of a picked file that do
// not start with a ROM byte-order mark and returns the ROM found in them, or
// an empty vector when there is none.
using RomLoaderCallback = std::vector<std::uint8_t> (*)(std::span<const std::uint8_t> file_data);
void set_rom_loader_callback(RomLoaderCallback callback);

// app folder / (game id + ".z64").
std::filesystem::path get_stored_rom_path(const std::string& game_id);

// Checks the picked file against the registered game and, when it is the right
// ROM, stores it (big-endian) as the game's stored ROM.
RomCheckResult select_rom_for_game(const std::filesystem::path& rom_file, const std::string& game_id);

// True when the game's stored ROM hashes right; a stored ROM that does not is
// deleted (a failure to delete is reported on stderr and changes nothing else).
bool check_stored_rom(const GameEntry& entry);

// Runs check_stored_rom for every registered game and makes the games that pass
// the set that is_rom_available_for_game answers from. Run once at start.
void check_stored_roms();

// Reads and checks the game's stored ROM and makes it the ROM image. False for
// an unknown game id or a ROM that does not hash right (it is then deleted).
bool load_stored_rom(const std::string& game_id);

// Whether the game's stored ROM passed its check at start.
bool is_rom_available_for_game(const std::string& game_id);

// The ROM image that cartridge reads use, big-endian. Replaced only by the boot,
// while no game thread runs, so readers take no lock.
void set_rom_image(std::vector<std::uint8_t>&& image);
std::span<const std::uint8_t> get_rom_image();

}  // namespace kestro
