#pragma once
// Cartridge saves. The save memory (for this game a 2048-byte EEPROM) is held
// in a host buffer: game writes land there at once and wake the save writer
// thread, which rewrites the whole save file shortly afterwards, so a burst of
// writes costs one file write. Game reads are served from the buffer.
//
// The save file is app folder / "saves" / [subfolder /] name + ".bin", written
// through the backup-safe routines of kestro/files.h.
//
// Lifecycle, as the runtime drives it:
//   boot:      set_save_type(entry.save_type); saves_start(rdram);
//   mods:      save_file_switch(mod id, name); get_save_file_path();
//   shutdown:  set the exit flag, then save_writer_join().
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "kestro/cpu_context.h"

namespace kestro {

// Save types, as the game table gives them.
//   type   buffer    EEPROM   SRAM window   EEPROM probe answer
//   0      0         no       no            0
//   1      512       yes      no            1 (4 Kbit)
//   2      2048      yes      no            2 (16 Kbit)
//   3      32768     no       yes           0
//   4      0x20000   no       no            0
//   5      0x20000   yes      yes           2
// Any other type has no buffer and allows nothing.
std::size_t save_buffer_size_for_type(std::uint32_t save_type);

// The current save type; the boot sets it before saves_start.
void set_save_type(std::uint32_t save_type);
std::uint32_t get_save_type();
bool save_type_uses_eeprom();
bool save_type_uses_sram();

// Starts saving for the current game: the save file becomes the game id + ".bin"
// in the "saves" folder, the buffer takes the save type's size (bytes kept when
// it shrinks, zeros when it grows), the file is loaded and the writer thread
// is started. Writes still pending for an earlier save file are flushed to it first.
// Without a current game (a quit cleared it) nothing starts; a save folder that
// cannot be created starts nothing either (the reason goes to stderr).
enum class SavesStart { Started, NoGame, FolderFailed };
SavesStart saves_start(std::uint8_t* rdram);

// Starts the writer thread unless it runs already.
void start_save_writer();
// Stops the writer thread and waits for it; it writes whatever the game wrote
// before it ends. Called at shutdown, after the exit flag is set (the writer
// also ends by itself once the exit flag is set). Does nothing when no writer runs.
void save_writer_join();

// Points the save file at app folder / "saves" / subfolder / name + ".bin"
// (no subfolder when empty). Both come from mods, so each must be one plain
// folder or file name; anything else (a separator, "..", ".") is refused with a
// "[WARN] " line and changes nothing.
bool set_save_file_path(const std::string& subfolder, const std::string& name);
std::filesystem::path get_save_file_path();

// Creates the save file's folder (a failure throws std::filesystem::filesystem_error
// naming "create_directories") and reads the file, or its ".bak" copy, into the
// buffer: up to the buffer's size, bytes past the end of a shorter file unchanged.
// When neither exists the buffer becomes all zeros.
void save_file_load();

// Copies `count` guest bytes from `guest_address` (byte i from guest address + i)
// into buffer[offset ...] and wakes the writer. Costs one lock and one signal;
// never waits for the disk. A range outside the buffer or guest memory is
// refused with a "[WARN] " line and false.
bool save_buffer_write(std::uint8_t* rdram, std::uint32_t guest_address, std::uint32_t offset, std::uint32_t count);
// Copies buffer[offset ...] to guest bytes guest_address + i; same range rules.
bool save_buffer_read(std::uint8_t* rdram, std::uint32_t guest_address, std::uint32_t offset, std::uint32_t count);

// Writes the whole buffer to the save file now. On failure the player is told
// (the buffer is kept; the next write tries again) and the result is false.
bool save_file_write_now();

// Moves saving to another file: first every write made so far reaches the
// current file, then the path changes and the new file is loaded. False (and
// nothing changed) when the names are refused.
bool save_file_switch(const std::string& subfolder, const std::string& name);

// What writes the save file: the whole image to the path. The default writes
// through a ".temp" file and keeps the previous version as ".bak".
using SaveFileWriter = bool (*)(const std::filesystem::path& path, std::span<const std::uint8_t> image);
bool write_save_file(const std::filesystem::path& path, std::span<const std::uint8_t> image);
// Replaces the writer (nullptr restores write_save_file).
void set_save_file_writer(SaveFileWriter writer);

// Timing of the writer: it takes writes until none arrives for this long, or
// until it has taken the batch's maximum, then writes the file once.
inline constexpr std::int64_t kSaveBatchWaitMicros = 10'000;
inline constexpr int kSaveBatchMaxWrites = 129;

// --- native replacements of the console's EEPROM routines ---

inline constexpr std::uint32_t kOsEepromProbeVram = 0x80089130u;
inline constexpr std::uint32_t kOsEepromWriteVram = 0x800855C0u;
inline constexpr std::uint32_t kOsEepromReadVram = 0x80091190u;

// v0 = 0 (none), 1 (4 Kbit) or 2 (16 Kbit), by save type.
void os_eeprom_probe_bridge(std::uint8_t* rdram, GuestCpuContext* ctx);
// a0 message queue (unused: the transfer completes at once), a1 block,
// a2 guest buffer of 8 bytes; v0 = 0. A save type without EEPROM ends the program.
void osEepromWrite_kestro(std::uint8_t* rdram, GuestCpuContext* ctx);
void osEepromRead_kestro(std::uint8_t* rdram, GuestCpuContext* ctx);

}  // namespace kestro
