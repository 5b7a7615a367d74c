#include "kestro/saves.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "kestro/errors.h"
#include "kestro/file_names.h"
#include "kestro/files.h"
#include "kestro/game_registry.h"
#include "kestro/guest_memory.h"
#include "kestro/runtime_state.h"
#include "platform/files.h"
#include "platform/semaphore.h"

namespace kestro {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kEepromBlockSize = 8;
// How often a save-file switch checks that the writer it waits for still runs.
constexpr std::int64_t kFlushPollMicros = 20'000;

const char* const kWriteFailedMessage =
    "Failed to write to the save file. Check your file permissions and whether the save folder has been moved to "
    "Dropbox or similar, as this can cause issues.";

struct SaveTypeInfo {
    std::size_t buffer_size;
    bool eeprom;
    bool sram;
    std::uint32_t probe_answer;
};

constexpr std::array<SaveTypeInfo, 6> kSaveTypes = {{
    {0, false, false, 0},
    {512, true, false, 1},
    {2048, true, false, 2},
    {32768, false, true, 0},
    {0x20000, false, false, 0},
    {0x20000, true, true, 2},
}};
constexpr SaveTypeInfo kNoSaveType = {0, false, false, 0};

const SaveTypeInfo& save_type_info(std::uint32_t type) { return type < kSaveTypes.size() ? kSaveTypes[type] : kNoSaveType; }

struct SaveState {
    // Guards the buffer and the path. Game threads write and read the buffer;
    // the writer copies it out before it touches the disk.
    std::mutex save_mutex;
    std::vector<std::uint8_t> buffer;
    fs::path path;

    std::atomic<std::uint32_t> save_type{0};
    std::atomic<SaveFileWriter> file_writer{nullptr};

    // One write-requested signal per buffer write; one flush request and one
    // flush-done per switch of the save file.
    platform::LightweightSemaphore write_requested{0, platform::kSemaphoreSpins};
    platform::LightweightSemaphore flush_requested{0, platform::kSemaphoreSpins};
    platform::LightweightSemaphore flush_done{0, platform::kSemaphoreSpins};

    // One file write at a time, whoever asks for it.
    std::mutex file_mutex;

    std::mutex writer_mutex;  // guards writer
    std::thread writer;
    // Set before the writer starts and cleared once it has answered everything
    // it took; whoever waits on it takes over when it is gone.
    std::atomic<bool> writer_alive{false};
    std::atomic<bool> writer_stop{false};
};

SaveState& state() {
    // Never destroyed: the program ends without running static destructors,
    // and the writer may still be running then.
    static auto* s = new SaveState();
    return *s;
}

// Takes every count the semaphore holds; returns how many.
std::int64_t take_all(platform::LightweightSemaphore& semaphore) {
    std::int64_t taken = 0;
    while (const auto n = semaphore.tryWaitMany(INT_MAX)) taken += n;
    return taken;
}

// Writes the file when the game has written since the last file write. For
// callers that run while no writer does.
void write_pending_now() {
    if (take_all(state().write_requested) > 0) save_file_write_now();
}

void save_writer_thread() {
    SaveState& s = state();
    while (!exit_requested() && !s.writer_stop.load(std::memory_order_acquire)) {
        // A burst of writes becomes one file write: take writes until none comes
        // for a while, or until the batch is full.
        int taken = 0;
        while (taken < kSaveBatchMaxWrites && s.write_requested.wait(kSaveBatchWaitMicros)) ++taken;
        // A switch of the save file needs every write made before it on disk,
        // including those that arrived after this batch ended.
        const bool flush = s.flush_requested.tryWait();
        const bool late_writes = flush && take_all(s.write_requested) > 0;
        if (taken > 0 || late_writes) save_file_write_now();
        if (flush) s.flush_done.signal();
    }
    // Nothing the game wrote may be lost at exit.
    const std::int64_t flushes = take_all(s.flush_requested);
    write_pending_now();
    if (flushes > 0) s.flush_done.signal(static_cast<platform::LightweightSemaphore::ssize_t>(flushes));
    s.writer_alive.store(false, std::memory_order_release);
}

// Puts every write made so far into the current file.
void flush_pending_writes() {
    SaveState& s = state();
    if (!s.writer_alive.load(std::memory_order_acquire)) {
        write_pending_now();
        return;
    }
    s.flush_requested.signal();
    while (!s.flush_done.wait(kFlushPollMicros)) {
        // A writer that ended (exit flag) after its last look at the requests
        // never answers this one: do its work here.
        if (!s.writer_alive.load(std::memory_order_acquire) && s.flush_requested.tryWait()) {
            write_pending_now();
            return;
        }
    }
}

// app folder / "saves" / [subfolder /] name + ".bin", or nothing (after a
// "[WARN] " line) when a name is not a plain one.
std::optional<fs::path> save_file_path_for(const std::string& subfolder, const std::string& name) {
    if ((!subfolder.empty() && !is_plain_file_name(subfolder)) || !is_plain_file_name(name)) {
        std::fprintf(stderr, "[WARN] Save file \"%s\" in folder \"%s\" refused: names must be plain file and folder names\n",
                     name.c_str(), subfolder.c_str());
        return std::nullopt;
    }
    fs::path path = get_app_folder() / "saves";
    if (!subfolder.empty()) path /= platform::utf8_to_path(subfolder);
    return append_path_suffix(path / platform::utf8_to_path(name), ".bin");
}

bool copy_range_ok(std::size_t buffer_size, std::uint32_t guest_address, std::uint32_t offset, std::uint32_t count,
                   const char* what) {
    if (!guest_range_ok(guest_address, count)) {
        std::fprintf(stderr, "[WARN] Save %s refused: guest range 0x%08X + 0x%X leaves guest memory\n", what, guest_address,
                     count);
        return false;
    }
    if (offset > buffer_size || count > buffer_size - offset) {
        std::fprintf(stderr, "[WARN] Save %s refused: bytes 0x%X + 0x%X lie outside the 0x%zX-byte save memory\n", what,
                     offset, count, buffer_size);
        return false;
    }
    return true;
}

void require_eeprom_save_type() {
    if (save_type_uses_eeprom()) return;
    show_error_message("Attempted to use EEPROM saving with other save type");
    KESTRO_FATAL_EXIT();
}

}  // namespace

std::size_t save_buffer_size_for_type(std::uint32_t save_type) { return save_type_info(save_type).buffer_size; }

void set_save_type(std::uint32_t save_type) { state().save_type.store(save_type); }
std::uint32_t get_save_type() { return state().save_type.load(); }
bool save_type_uses_eeprom() { return save_type_info(get_save_type()).eeprom; }
bool save_type_uses_sram() { return save_type_info(get_save_type()).sram; }

SavesStart saves_start(std::uint8_t*) {
    SaveState& s = state();
    flush_pending_writes();
    std::optional<std::string> game_id;
    {
        RuntimeState& runtime = runtime_state();
        std::lock_guard lock(runtime.current_game_mutex);
        game_id = runtime.current_game_id;
    }
    if (!game_id) return SavesStart::NoGame;
    set_save_file_path("", *game_id);
    {
        std::lock_guard lock(s.save_mutex);
        s.buffer.resize(save_buffer_size_for_type(get_save_type()));
    }
    try {
        save_file_load();
    } catch (const fs::filesystem_error& e) {
        std::fprintf(stderr, "[WARN] %s\n", e.what());
        return SavesStart::FolderFailed;
    }
    start_save_writer();
    return SavesStart::Started;
}

void start_save_writer() {
    SaveState& s = state();
    std::lock_guard lock(s.writer_mutex);
    if (s.writer_alive.load(std::memory_order_acquire)) return;
    // A writer that ended on the exit flag is finished but not yet joined.
    if (s.writer.joinable()) s.writer.join();
    s.writer_stop.store(false, std::memory_order_release);
    s.writer_alive.store(true, std::memory_order_release);
    s.writer = std::thread(save_writer_thread);
}

void save_writer_join() {
    SaveState& s = state();
    std::thread writer;
    {
        std::lock_guard lock(s.writer_mutex);
        s.writer_stop.store(true, std::memory_order_release);
        writer = std::move(s.writer);
    }
    if (writer.joinable()) writer.join();
    // Writes that came in after the writer's last look.
    write_pending_now();
}

bool set_save_file_path(const std::string& subfolder, const std::string& name) {
    std::optional<fs::path> path = save_file_path_for(subfolder, name);
    if (!path) return false;
    SaveState& s = state();
    std::lock_guard lock(s.save_mutex);
    s.path = std::move(*path);
    return true;
}

fs::path get_save_file_path() {
    SaveState& s = state();
    std::lock_guard lock(s.save_mutex);
    return s.path;
}

void save_file_load() {
    SaveState& s = state();
    const fs::path path = get_save_file_path();
    const fs::path folder = path.parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw fs::filesystem_error("create_directories", folder, ec);

    std::ifstream in = open_input_with_backup(path, std::ios::in | std::ios::binary);
    std::lock_guard lock(s.save_mutex);
    if (!in.good()) {
        std::fill(s.buffer.begin(), s.buffer.end(), std::uint8_t{0});
        return;
    }
    // A shorter file fills the first bytes only; the rest keep their values.
    in.read(reinterpret_cast<char*>(s.buffer.data()), static_cast<std::streamsize>(s.buffer.size()));
}

bool save_buffer_write(std::uint8_t* rdram, std::uint32_t guest_address, std::uint32_t offset, std::uint32_t count) {
    SaveState& s = state();
    {
        std::lock_guard lock(s.save_mutex);
        if (!copy_range_ok(s.buffer.size(), guest_address, offset, count, "write")) return false;
        if (count == 0) return true;
        copy_from_guest(rdram, guest_address, s.buffer.data() + offset, count);
    }
    s.write_requested.signal();
    return true;
}

bool save_buffer_read(std::uint8_t* rdram, std::uint32_t guest_address, std::uint32_t offset, std::uint32_t count) {
    SaveState& s = state();
    std::lock_guard lock(s.save_mutex);
    if (!copy_range_ok(s.buffer.size(), guest_address, offset, count, "read")) return false;
    copy_to_guest(rdram, guest_address, s.buffer.data() + offset, count);
    return true;
}

bool save_file_write_now() {
    SaveState& s = state();
    std::lock_guard file_lock(s.file_mutex);
    std::vector<std::uint8_t> image;
    fs::path path;
    {
        // The lock is held only while the buffer is copied, never during disk I/O.
        std::lock_guard lock(s.save_mutex);
        image = s.buffer;
        path = s.path;
    }
    if (path.empty()) {
        std::fprintf(stderr, "[WARN] Save data written before saving started is not kept\n");
        return false;
    }
    const SaveFileWriter writer = s.file_writer.load();
    if (!(writer ? writer : write_save_file)(path, image)) {
        show_error_message(kWriteFailedMessage);
        return false;
    }
    return true;
}

bool save_file_switch(const std::string& subfolder, const std::string& name) {
    std::optional<fs::path> path = save_file_path_for(subfolder, name);
    if (!path) return false;
    flush_pending_writes();
    {
        std::lock_guard lock(state().save_mutex);
        state().path = std::move(*path);
    }
    save_file_load();
    return true;
}

bool write_save_file(const fs::path& path, std::span<const std::uint8_t> image) {
    // The folder may have been removed or moved since the file was loaded.
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out;
    open_temp_output(out, path, std::ios::out | std::ios::binary);
    if (!out.is_open()) return false;
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    out.close();
    if (!out) {
        fs::remove(append_path_suffix(path, ".temp"), ec);
        return false;
    }
    return commit_temp_output(path);
}

void set_save_file_writer(SaveFileWriter writer) { state().file_writer.store(writer); }

// --- EEPROM bridges ---

void os_eeprom_probe_bridge(std::uint8_t*, GuestCpuContext* ctx) {
    set_reg_u32(*ctx, kV0, save_type_info(get_save_type()).probe_answer);
}

void osEepromWrite_kestro(std::uint8_t* rdram, GuestCpuContext* ctx) {
    require_eeprom_save_type();
    const std::uint32_t block = reg_u32(*ctx, kA1) & 0xFFu;
    save_buffer_write(rdram, reg_u32(*ctx, kA2), block * kEepromBlockSize, kEepromBlockSize);
    set_reg_s32(*ctx, kV0, 0);
}

void osEepromRead_kestro(std::uint8_t* rdram, GuestCpuContext* ctx) {
    require_eeprom_save_type();
    const std::uint32_t block = reg_u32(*ctx, kA1) & 0xFFu;
    save_buffer_read(rdram, reg_u32(*ctx, kA2), block * kEepromBlockSize, kEepromBlockSize);
    set_reg_s32(*ctx, kV0, 0);
}

}  // namespace kestro
