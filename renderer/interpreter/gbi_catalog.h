#pragma once
// Recognition of the graphics microcode a task names: both of its segments are
// hashed and looked up in the database of known builds, which selects the GBI
// family whose command set the display lists use.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "gbi.h"
#include "rdram.h"

namespace Vexa {

struct MicrocodeDescriptor {
    const char* name;
    uint32_t family;  // 0 to 11; 0 runs the common RDP commands only
    bool lx;
    bool noN;
    bool rej;
    bool hBuild;
    bool pointLighting;
};

// One distinct segment: the bytes hashed and their XXH3-64. A row whose hash is
// not known never matches; a hash of all ones is a probe that prints the hash
// found at that size.
struct MicrocodeHash {
    uint32_t size;
    std::optional<uint64_t> hash;
    std::vector<const MicrocodeDescriptor*> descriptors;
};

struct MicrocodeDatabase {
    std::vector<MicrocodeHash> text;
    std::vector<MicrocodeHash> data;
    // Orders both tables by size, as recognition needs.
    void sortBySize();
};

// The program's database, sorted once for the whole process.
const MicrocodeDatabase& builtInMicrocodeDatabase();
// Every known build, in database order.
const std::vector<MicrocodeDescriptor>& microcodeDescriptors();

// Fills a record for its family after the common set-up; null: nothing more.
using GBIFamilySetup = void (*)(GBI& gbi);

// The RDP commands every family shares.
namespace GBI_RDP {
void setup(GBI& gbi);
}  // namespace GBI_RDP
// The program's family set-ups by family number (null for those without one).
std::array<GBIFamilySetup, 12> standardFamilySetups();

class GBICatalog {
public:
    // `database` must be sorted by size and outlive the catalog. `commonSetup`
    // runs at every recognition of family 0 and once before each family's own
    // set-up; `familySetups` are indexed by family.
    explicit GBICatalog(const MicrocodeDatabase& database = builtInMicrocodeDatabase(),
                        GBIFamilySetup commonSetup = &GBI_RDP::setup,
                        std::array<GBIFamilySetup, 12> familySetups = standardFamilySetups());

    // The record of the recognised family, set up on its first recognition;
    // null (with messages on standard error) when the microcode is unknown.
    GBI* detect(const RDRAM& rdram, uint32_t textAddress, uint32_t dataAddress);

    std::array<GBI, 12> records;

private:
    const MicrocodeDatabase& database_;
    GBIFamilySetup commonSetup_;
    std::array<GBIFamilySetup, 12> familySetups_;
};

}  // namespace Vexa
