#include "rsp/testing/audio_task.h"

#include <cstring>

#include "kestro/guest_memory.h"
#include "rsp/asp_main.h"
#include "tidewright/graphics_actions.h"
#include "tidewright/rsp.h"

namespace rsp::testing {

namespace {

// The game's entries, by the opcodes its writers and its synthesis emit.
constexpr std::pair<std::uint32_t, std::uint16_t> kGameEntries[] = {
    {0x00, 0x1F3C}, {0x01, 0x122C}, {0x02, 0x1148}, {0x03, 0x1EB8}, {0x04, 0x1DCC}, {0x05, 0x14F0}, {0x06, 0x1E3C},
    {0x07, 0x1C7C}, {0x08, 0x1178}, {0x09, 0x17C8}, {0x0A, 0x11E4}, {0x0B, 0x1A70}, {0x0C, 0x1B00}, {0x0D, 0x118C},
    {0x0E, 0x1C28}, {0x0F, 0x121C}, {0x10, 0x1780}, {0x11, 0x182C}, {0x12, 0x19EC}, {0x13, 0x1880}, {0x14, 0x1A50},
    {0x15, 0x1A60}, {0x16, 0x1A14}, {0x17, 0x1B6C}, {0x18, 0x1F08}, {0x19, 0x1EB8},
};

tidewright::RspUcodeFunc* audio_microcode(const tidewright::OSTask* task) {
    return task->type() == tidewright::kAudioTask ? &aspMain : nullptr;
}

}  // namespace

bool run_audio_task(std::uint8_t* rdram, std::uint32_t task_guest_addr) {
    tidewright::set_rsp_microcode_lookup(audio_microcode);
    const bool ok = tidewright::run_rsp_task(rdram, task_guest_addr);
    tidewright::set_rsp_microcode_lookup(nullptr);
    return ok;
}

DataSegment::DataSegment() : bytes_(kSize, 0) {
    for (const auto& [opcode, entry] : kGameEntries) set_entry(opcode, entry);
}

void DataSegment::set_u16(std::uint32_t offset, std::uint16_t value) {
    bytes_.at(offset) = static_cast<std::uint8_t>(value >> 8);
    bytes_.at(offset + 1) = static_cast<std::uint8_t>(value);
}

AudioTaskRunner::AudioTaskRunner() : rdram_(kestro::reserve_guest_memory()) {
    std::memset(rdram_ + kestro::guest_offset(kTaskAddress), 0, 0x10000);
}

void AudioTaskRunner::plant(std::uint32_t guest_addr, std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        kestro::write_u8(rdram_, guest_addr + static_cast<std::uint32_t>(i), bytes[i]);
}

std::vector<std::uint8_t> AudioTaskRunner::rdram_bytes(std::uint32_t guest_addr, std::uint32_t count) const {
    std::vector<std::uint8_t> out(count);
    for (std::uint32_t i = 0; i < count; ++i) out[i] = kestro::read_u8(rdram_, guest_addr + i);
    return out;
}

void AudioTaskRunner::plant_dmem(std::uint32_t dmem_addr, std::span<const std::uint8_t> bytes) {
    plant(kSegmentAddress + dmem_addr, bytes);
}

std::vector<std::uint8_t> AudioTaskRunner::dmem_bytes(std::uint32_t dmem_addr, std::uint32_t count) {
    std::vector<std::uint8_t> out(count);
    for (std::uint32_t i = 0; i < count; ++i) out[i] = tidewright::rsp_dmem()[((dmem_addr + i) & 0xFFF) ^ 3u];
    return out;
}

bool AudioTaskRunner::run(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& commands, std::uint32_t list_bytes,
                          std::uint32_t segment_size) {
    plant(kSegmentAddress, segment.bytes());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::uint32_t at = kListAddress + 8 * static_cast<std::uint32_t>(i);
        kestro::write_u32(rdram_, at, commands[i].first);
        kestro::write_u32(rdram_, at + 4, commands[i].second);
    }
    const std::uint32_t words[16] = {tidewright::kAudioTask,
                                     0,
                                     0,
                                     0,
                                     0x00094260,
                                     0x1000,
                                     kSegmentAddress,
                                     segment_size,
                                     0,
                                     0,
                                     0,
                                     0,
                                     kListAddress - kestro::kGuestBase,
                                     list_bytes == ~0u ? 8 * static_cast<std::uint32_t>(commands.size()) : list_bytes,
                                     0,
                                     0};
    for (std::uint32_t i = 0; i < 16; ++i) kestro::write_u32(rdram_, kTaskAddress + 4 * i, words[i]);
    return run_audio_task(rdram_, kTaskAddress);
}

}  // namespace rsp::testing
