#include "game/sections/section_table.h"

#include <algorithm>
#include <span>
#include <vector>

#include "game/audio/functions.h"
#include "game/core/functions.h"
#include "game/engine/functions.h"
#include "game/gameplay/functions.h"
#include "game/gfx/functions.h"
#include "game/memory_map.h"
#include "game/objects/functions.h"
#include "game/sound/functions.h"
#include "kestro/os_bridges.h"

namespace game {

namespace {

// Each subsystem's rows of section 0, as their function lists give them.
std::span<const kestro::SectionFunc> (*const kSection0Parts[])() = {
    core::section0_functions,    gfx::section0_functions,    audio::section0_functions,
    objects::section0_functions, engine::section0_functions, sound::section0_functions,
    gameplay::section0_functions,
};

// The runtime's native replacements of console OS routines, at the vrams
// where the game calls them; size 0 marks them as replacements.
void add_os_bridges(std::vector<kestro::SectionFunc>& rows) {
    for (const kestro::OsBridge& bridge : kestro::os_bridges())
        rows.push_back({bridge.func, bridge.vram - kMainSegmentVram, 0});
}

struct Table {
    std::vector<kestro::SectionFunc> main_segment;
    std::vector<kestro::SectionInfo> sections;

    Table() {
        for (auto part : kSection0Parts) {
            const auto rows = part();
            main_segment.insert(main_segment.end(), rows.begin(), rows.end());
        }
        add_os_bridges(main_segment);
        std::sort(main_segment.begin(), main_segment.end(),
                  [](const kestro::SectionFunc& a, const kestro::SectionFunc& b) { return a.offset < b.offset; });
        sections.push_back({kMainSegmentRom, kMainSegmentVram, kMainSegmentCodeSize, main_segment.data(),
                            main_segment.size(), nullptr, 0, 0});
    }
};

}  // namespace

kestro::SectionTableSpan section_table() {
    static Table table;
    return {table.sections.data(), table.sections.size(), kSectionCount};
}

}  // namespace game
