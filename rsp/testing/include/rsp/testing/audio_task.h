#pragma once
// Running audio tasks in tests: a data segment with the game's command entry
// table, a command list and a task record in guest memory, run through the
// runtime's run_rsp_task with aspMain as the audio microcode, and DMEM and
// RDRAM read back in the console's byte order.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace rsp::testing {

// The data segment as the game's task names it (0x2E0 bytes): the command
// entry table at 0x010 + 2 x opcode with the entries the game's writers rely
// on, the rest 0 unless a test sets it.
class DataSegment {
public:
    static constexpr std::uint32_t kSize = 0x2E0;

    DataSegment();
    void set_u16(std::uint32_t offset, std::uint16_t value);
    // The entry of opcode (0 to 0x7F); 0 leaves the slot empty.
    void set_entry(std::uint32_t opcode, std::uint16_t entry) { set_u16(0x010 + 2 * opcode, entry); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Runs the task record at a guest address through the runtime's run_rsp_task,
// with aspMain answering audio tasks for the length of the call.
bool run_audio_task(std::uint8_t* rdram, std::uint32_t task_guest_addr);

// Guest addresses the runner uses.
inline constexpr std::uint32_t kTaskAddress = 0x80100000u;
inline constexpr std::uint32_t kSegmentAddress = 0x80101000u;  // DMEM 0x000-0xF7F come from here
inline constexpr std::uint32_t kListAddress = 0x80104000u;

class AudioTaskRunner {
public:
    // Reserves guest memory and clears what the runner uses.
    AudioTaskRunner();
    AudioTaskRunner(const AudioTaskRunner&) = delete;
    AudioTaskRunner& operator=(const AudioTaskRunner&) = delete;

    std::uint8_t* rdram() const { return rdram_; }
    DataSegment segment;

    // Bytes in the console's order.
    void plant(std::uint32_t guest_addr, std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> rdram_bytes(std::uint32_t guest_addr, std::uint32_t count) const;
    // What DMEM holds at task start at an address from 0x2E0 to 0xF7F (the
    // runtime loads it from the bytes behind the data segment).
    void plant_dmem(std::uint32_t dmem_addr, std::span<const std::uint8_t> bytes);
    static std::vector<std::uint8_t> dmem_bytes(std::uint32_t dmem_addr, std::uint32_t count);

    // Writes the segment, the commands and a task of type 2 naming them, and
    // runs it; true when the runtime reports success. `list_bytes` overrides
    // the list's length, `segment_size` the task's data segment size word.
    bool run(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& commands, std::uint32_t list_bytes = ~0u,
             std::uint32_t segment_size = DataSegment::kSize - 1);

private:
    std::uint8_t* rdram_;
};

}  // namespace rsp::testing
