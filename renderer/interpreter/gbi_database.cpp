// The known builds of the console's graphics microcode and the hashes of their
// segments. Builds whose hashes are not known yet are listed without them: they
// are named, but no segment matches them.
#include <cstring>
#include <mutex>
#include <string>

#include "gbi_catalog.h"

namespace Vexa {

namespace {

struct Build {
    const char* name;
    uint32_t family;
};

// Builds that carry a game's, publisher's or console edition's label are named
// by their version only ("game-specific").
constexpr Build kBuilds[] = {
    {"F3DTEX/A 1.23", 0},
    {"F3DFLX2.fifo 2.03F.ReJ", 0},
    {"F3DAM2.fifo 2.05", 0},
    {"2.0H, 02-12-97 (S2D)", 0},
    {"2.0H, 02-12-97 (S2D Variant)", 0},
    {"2.0H, 02-12-97 (S2D.fifo)", 0},
    {"2.0H, 02-12-97 (S2D.fifo Variant)", 0},
    {"L3DEX 1.00", 0},
    {"L3DEX 1.21", 0},
    {"L3DEX 1.23", 0},
    {"L3DEX 1.23 (Variant)", 0},
    {"ZSortp 0.33", 0},
    {"2.0D, 04-01-96 (F3D.NoN SDK Unknown)", 0},
    {"L3D 2.0D, 04-01-96 (game-specific)", 0},
    {"F3DEX2.fifo 2.08 (game-specific)", 0},
    {"F3DEX2.NoN.fifo 2.05 (game-specific)", 0},
    {"L3DEX2.fifo 2.05 (game-specific)", 0},
    {"2.0D, 04-01-96 (F3D SDK 2.0E)", 2},
    {"2.0D, 04-01-96 (F3D SDK 2.0F)", 2},
    {"2.0D, 04-01-96 (F3D.fifo SDK 2.0E)", 2},
    {"2.0D, 04-01-96 (F3D.fifo SDK 2.0F)", 2},
    {"2.0D, 04-01-96 (F3D.NoN SDK 2.0E)", 2},
    {"2.0D, 04-01-96 (F3D.NoN.fifo SDK 2.0E)", 2},
    {"2.0G, 09-30-96 (F3D SDK Unknown)", 2},
    {"2.0G, 09-30-96 (F3D.NoN SDK Unknown)", 2},
    {"2.0H, 02-12-97 (F3D SDK Unknown)", 2},
    {"2.0D, 04-01-96 (F3D, game-specific A)", 2},
    {"2.0D, 04-01-96 (F3D, game-specific B)", 2},
    {"2.0D, 04-01-96 (F3D.fifo, game-specific)", 2},
    {"2.0H, 02-12-97 (F3D.fifo, game-specific)", 2},
    {"2.0G, 09-30-96 (F3D, game-specific)", 2},
    {"SW Version: 2.0G, 09-30-96 (game-specific)", 3},
    {"SW Version: Unknown (game-specific)", 4},
    {"SW Version: 2.0D, 04-01-96 (game-specific)", 5},
    {"F3DEX 0.95", 6},
    {"F3DEX 0.96", 6},
    {"F3DEX 1.00", 6},
    {"F3DEX 1.21", 6},
    {"F3DEX 1.21 (Variant)", 6},
    {"F3DEX 1.23", 6},
    {"F3DEX 1.23 (Variant)", 6},
    {"F3DLX 0.95", 6},
    {"F3DLX 1.21", 6},
    {"F3DLX 1.22", 6},
    {"F3DLX 1.23", 6},
    {"F3DLX 1.23 (Variant)", 6},
    {"F3DLX 1.21.Rej", 6},
    {"F3DLX 1.23.Rej", 6},
    {"F3DLX 1.23.Rej (Variant)", 6},
    {"F3DLP 0.96.Rej", 6},
    {"F3DLP 1.21.Rej", 6},
    {"F3DLP 1.23.Rej", 6},
    {"F3DEX.NoN 0.96", 6},
    {"F3DEX.NoN 1.00", 6},
    {"F3DEX.NoN 1.21", 6},
    {"F3DEX.NoN 1.21 (Variant)", 6},
    {"F3DEX.NoN 1.22", 6},
    {"F3DEX.NoN 1.22 (Variant)", 6},
    {"F3DEX.NoN 1.23", 6},
    {"F3DEX.NoN 1.23 (Variant)", 6},
    {"F3DLX.NoN 1.00", 6},
    {"F3DLX.NoN 1.21", 6},
    {"F3DLX.NoN 1.23", 6},
    {"F3DLX.NoN 1.23 (Variant)", 6},
    {"F3DEX2.fifo 2.03", 7},
    {"F3DEX2.fifo 2.04", 7},
    {"F3DEX2.fifo 2.04H", 7},
    {"F3DEX2.fifo 2.05", 7},
    {"F3DEX2.fifo 2.06", 7},
    {"F3DEX2.fifo 2.07", 7},
    {"F3DEX2.fifo 2.08", 7},
    {"F3DEX2.fifo 2.08 (POSLIGHT)", 7},
    {"F3DEX2.fifo 2.05.Rej", 7},
    {"F3DEX2.fifo 2.06.Rej", 7},
    {"F3DEX2.fifo 2.08.Rej", 7},
    {"F3DLX2.fifo 2.03.Rej", 7},
    {"F3DLX2.fifo 2.05.Rej", 7},
    {"F3DLX2.fifo 2.06.Rej", 7},
    {"F3DLX2.fifo 2.08.Rej", 7},
    {"F3DEX2.xbus 2.05", 7},
    {"F3DEX2.xbus 2.07", 7},
    {"F3DEX2.xbus 2.08", 7},
    {"F3DLX2.xbus 2.07.Rej", 7},
    {"F3DLX2.xbus 2.08.Rej", 7},
    {"F3DEX2.NoN.fifo 2.03", 7},
    {"F3DEX2.NoN.fifo 2.04", 7},
    {"F3DEX2.NoN.fifo 2.05", 7},
    {"F3DEX2.NoN.fifo 2.06", 7},
    {"F3DEX2.NoN.fifo 2.07", 7},
    {"F3DEX2.NoN.fifo 2.08", 7},
    {"F3DEX2.NoN.fifo 2.08H", 7},
    {"F3DEX2.NoN.xbus 2.06", 7},
    {"F3DEX2.NoN.xbus 2.08", 7},
    {"F3DZEX2.NoN.fifo 2.06H", 8},
    {"F3DZEX2.NoN.fifo 2.08I", 8},
    {"F3DZEX2.NoN.fifo 2.08J", 8},
    {"S2DEX 1.03", 9},
    {"S2DEX 1.05", 9},
    {"S2DEX 1.06", 9},
    {"S2DEX 1.07", 9},
    {"S2DEX2.fifo 2.04", 10},
    {"S2DEX2.fifo 2.05", 10},
    {"S2DEX2.fifo 2.05 [Safe]", 10},
    {"S2DEX2.fifo 2.06", 10},
    {"S2DEX2.fifo 2.07", 10},
    {"S2DEX2.fifo 2.08", 10},
    {"S2DEX2.xbus 2.06", 10},
    {"S2DEX2.xbus 2.08", 10},
    {"L3DEX2.fifo 2.05", 11},
    {"L3DEX2.fifo 2.08", 11},
};

// Segment hashes known so far: {text size, text hash, data size, data hash}.
struct KnownHashes {
    const char* name;
    uint32_t textSize;
    uint64_t textHash;
    uint32_t dataSize;
    uint64_t dataHash;
};
constexpr KnownHashes kKnown[] = {
    {"2.0D, 04-01-96 (F3D SDK 2.0E)", 0x1408, 0x9C0926F5E466BE70ull, 0x800, 0xEEB10D73400213B3ull},
    {"F3DEX 1.23", 0x1430, 0xAC03DE5B7B1E710Full, 0x800, 0x3828B4F75B0A0E6Aull},
    {"F3DEX2.fifo 2.08", 0x1390, 0xCF55FAE288BFE48Dull, 0x420, 0x3D4CAB9C82AD3772ull},
    {"S2DEX 1.07", 0x17E0, 0x874A5915C0C4C8A8ull, 0x3C0, 0x2018F33CBC3E2818ull},
    {"S2DEX2.fifo 2.08", 0x18C0, 0x9300F34F3B438634ull, 0x390, 0x50EF0DFBD3A8CD0Full},
    {"F3DEX 0.96", 0x13A0, 0x2DAE911B08F94FCFull, 0x800, 0x1D53DE103B933358ull},
    {"F3DEX 1.00", 0x13A0, 0x2DAE911B08F94FCFull, 0x800, 0xCE617F2A645340F4ull},
};

bool has(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

MicrocodeDescriptor describe(const Build& build) {
    const std::string name = build.name;
    const bool lx = name.rfind("F3DLX", 0) == 0 || name.rfind("F3DLP", 0) == 0;
    const bool rej = has(name, ".Rej") || has(name, ".ReJ");
    const bool hBuild = name == "F3DEX2.fifo 2.04H" || name == "F3DEX2.NoN.fifo 2.08H";
    const bool pointLighting =
        name == "F3DEX2.fifo 2.08 (POSLIGHT)" || name == "F3DZEX2.NoN.fifo 2.08I" || name == "F3DZEX2.NoN.fifo 2.08J";
    return {build.name, build.family, lx, has(name, ".NoN"), rej, hBuild, pointLighting};
}

}  // namespace

const std::vector<MicrocodeDescriptor>& microcodeDescriptors() {
    static const std::vector<MicrocodeDescriptor> descriptors = [] {
        std::vector<MicrocodeDescriptor> list;
        for (const Build& build : kBuilds) list.push_back(describe(build));
        return list;
    }();
    return descriptors;
}

const MicrocodeDatabase& builtInMicrocodeDatabase() {
    // Built and sorted once, whichever thread asks first.
    static const MicrocodeDatabase database = [] {
        MicrocodeDatabase db;
        for (const MicrocodeDescriptor& descriptor : microcodeDescriptors()) {
            const KnownHashes* known = nullptr;
            for (const KnownHashes& k : kKnown) {
                // Only the family-7 build of that name has these hashes.
                if (std::strcmp(k.name, descriptor.name) == 0) known = &k;
            }
            if (known == nullptr) {
                db.text.push_back({0, std::nullopt, {&descriptor}});
                db.data.push_back({0, std::nullopt, {&descriptor}});
                continue;
            }
            // Builds with an identical text segment share one row.
            MicrocodeHash* shared = nullptr;
            for (MicrocodeHash& row : db.text) {
                if (row.hash == known->textHash && row.size == known->textSize) shared = &row;
            }
            if (shared != nullptr) {
                shared->descriptors.push_back(&descriptor);
            } else {
                db.text.push_back({known->textSize, known->textHash, {&descriptor}});
            }
            db.data.push_back({known->dataSize, known->dataHash, {&descriptor}});
        }
        db.sortBySize();
        return db;
    }();
    return database;
}

}  // namespace Vexa
