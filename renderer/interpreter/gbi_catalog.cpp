#include "gbi_catalog.h"

#include <xxhash.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace Vexa {

namespace {

constexpr uint64_t kProbeHash = 0xFFFFFFFFFFFFFFFFull;

// Streams one segment through XXH3-64 in table order and returns the index of
// the last matching row, or -1.
int hashingPass(const std::vector<MicrocodeHash>& table, const RDRAM& rdram, uint32_t address) {
    XXH3_state_t* state = XXH3_createState();
    XXH3_64bits_reset(state);
    uint32_t hashed = 0;
    uint64_t current = XXH3_64bits_digest(state);
    int found = -1;
    bool readable = true;
    for (size_t i = 0; i < table.size(); ++i) {
        const MicrocodeHash& entry = table[i];
        if (!entry.hash.has_value()) continue;
        if (entry.size > hashed) {
            const uint8_t* bytes = rdram.pointer(uint64_t(address) + hashed, entry.size - hashed);
            // A segment that would run past the end of RDRAM matches no longer row.
            if (bytes == nullptr) readable = false;
            if (!readable) continue;
            XXH3_64bits_update(state, bytes, entry.size - hashed);
            hashed = entry.size;
            current = XXH3_64bits_digest(state);
        }
        if (*entry.hash == current) found = static_cast<int>(i);
        if (*entry.hash == kProbeHash) {
            std::printf("HASH: 0x%016" PRIX64 "ULL SIZE: 0x%X\n", current, hashed);
        }
    }
    XXH3_freeState(state);
    return found;
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Prints the banner the microcode carries in its data segment, and the segment
// sizes it gives, to help add a build to the database.
void diagnoseName(const RDRAM& rdram, uint32_t dataAddress) {
    std::string buffer(2048, '\0');
    for (uint32_t i = 0; i < 2048; ++i) buffer[i] = static_cast<char>(rdram.readByte(uint64_t(dataAddress) + i));
    const size_t start = buffer.find("RSP");
    if (start == std::string::npos) return;
    size_t end = start;
    while (end < buffer.size() && static_cast<uint8_t>(buffer[end]) > 10) ++end;
    const std::string name = buffer.substr(start, end - start);
    std::fprintf(stderr, "Detected name in data: %.*s\n", static_cast<int>(name.size()), name.c_str());
    if (name.size() < 5) return;
    auto word = [&](uint32_t offset) {
        return (uint32_t(rdram.readHalf(uint64_t(dataAddress) + offset)) << 16) |
               rdram.readHalf(uint64_t(dataAddress) + offset + 2);
    };
    auto half = [&](uint32_t offset) { return uint32_t(rdram.readHalf(uint64_t(dataAddress) + offset)); };
    if (contains(name, "F3DEX") && contains(name, "2.")) {
        std::fprintf(stderr, "Detected text size is 0x%X\n", word(0x410) + half(0x414) + 1);
        std::fprintf(stderr, "Estimated data size is 0x%X\n", half(0x380));
    }
    if (contains(name, "2.") && contains(name, "S2DEX")) {
        std::fprintf(stderr, "Detected text size is 0x%X\n", word(0x31C) + half(0x320) + 1);
    }
}

}  // namespace

void MicrocodeDatabase::sortBySize() {
    const auto bySize = [](const MicrocodeHash& a, const MicrocodeHash& b) {
        return static_cast<int32_t>(a.size) < static_cast<int32_t>(b.size);
    };
    std::stable_sort(text.begin(), text.end(), bySize);
    std::stable_sort(data.begin(), data.end(), bySize);
}

GBICatalog::GBICatalog(const MicrocodeDatabase& database, GBIFamilySetup commonSetup,
                       std::array<GBIFamilySetup, 12> familySetups)
    : database_(database), commonSetup_(commonSetup), familySetups_(familySetups) {}

GBI* GBICatalog::detect(const RDRAM& rdram, uint32_t textAddress, uint32_t dataAddress) {
    const int textIndex = hashingPass(database_.text, rdram, textAddress);
    const int dataIndex = hashingPass(database_.data, rdram, dataAddress);
    if (textIndex < 0 || dataIndex < 0) {
        std::fprintf(stderr, "Unable to find a matching GBI in the current database. This game is not supported in HLE.\n");
        diagnoseName(rdram, dataAddress);
        return nullptr;
    }
    const MicrocodeDescriptor* chosen = nullptr;
    const auto& dataList = database_.data[static_cast<size_t>(dataIndex)].descriptors;
    for (const MicrocodeDescriptor* descriptor : database_.text[static_cast<size_t>(textIndex)].descriptors) {
        if (std::find(dataList.begin(), dataList.end(), descriptor) != dataList.end()) chosen = descriptor;
    }
    if (chosen == nullptr || chosen->family >= records.size()) {
        std::fprintf(stderr,
                     "Unable to find a GBI that is shared between the text and data segment. Is the GBI "
                     "database configured incorrectly?\n");
        return nullptr;
    }
    GBI& gbi = records[chosen->family];
    if (gbi.family == 0) {
        gbi.family = chosen->family;
        if (commonSetup_ != nullptr) commonSetup_(gbi);
        if (chosen->family >= 2 && familySetups_[chosen->family] != nullptr) familySetups_[chosen->family](gbi);
    }
    gbi.lx = chosen->lx;
    gbi.noN = chosen->noN;
    gbi.rej = chosen->rej;
    gbi.hBuild = chosen->hBuild;
    gbi.pointLighting = chosen->pointLighting;
    return &gbi;
}

}  // namespace Vexa
