// Overlay loading and relocation. The reference is the MIPS toolchain: a tiny
// overlay is assembled once and linked at two addresses; the test writes the
// game's relocation section from the object's relocations, loads the first
// link's image at the second address and expects the second link's bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "game/core/functions.h"
#include "game/core/heap.h"
#include "game/core/loader.h"
#include "game/core/overlay.h"
#include "game/gfx/functions.h"
#include "game/os_bridges.h"
#include "game/testing/fixture.h"
#include "kestro/function_lookup.h"
#include "kestro/guest_memory.h"
#include "kestro/sections.h"
#include "velmoran_test/files.h"

namespace game::core {
namespace {

using testing::GuestFixture;
using Bytes = std::vector<u8>;
namespace fs = std::filesystem;

constexpr u32 kRom = 0x1000;
constexpr u32 kLink1 = 0x80400000u, kLink2 = 0x80418000u;

u32 be32(const Bytes& b, std::size_t at) {
    return static_cast<u32>(b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]);
}
u16 be16(const Bytes& b, std::size_t at) { return static_cast<u16>(b[at] << 8 | b[at + 1]); }
void put32(Bytes& b, u32 v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<u8>(v >> (24 - 8 * k)));
}
Bytes read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The sections of a big-endian 32-bit ELF object, by name: {offset, size}.
std::map<std::string, std::pair<u32, u32>> sections(const Bytes& elf) {
    std::map<std::string, std::pair<u32, u32>> out;
    const u32 shoff = be32(elf, 0x20);
    const u16 shentsize = be16(elf, 0x2E), shnum = be16(elf, 0x30), shstrndx = be16(elf, 0x32);
    const u32 strtab = be32(elf, shoff + shstrndx * shentsize + 0x10);
    for (u16 i = 0; i < shnum; ++i) {
        const std::size_t h = shoff + static_cast<std::size_t>(i) * shentsize;
        const char* name = reinterpret_cast<const char*>(elf.data() + strtab + be32(elf, h));
        out[name] = {be32(elf, h + 0x10), be32(elf, h + 0x14)};
    }
    return out;
}

// The game's relocation section for the object: header, words, size word.
Bytes relocation_section(const Bytes& elf, u32 bss_size) {
    auto s = sections(elf);
    Bytes words;
    u32 count = 0;
    const char* rel_names[] = {".rel.text", ".rel.data", ".rel.rodata"};
    for (u32 k = 0; k < 3; ++k) {
        if (!s.count(rel_names[k])) continue;
        const auto [offset, size] = s[rel_names[k]];
        for (u32 e = 0; e < size; e += 8) {
            const u32 type = be32(elf, offset + e + 4) & 0xFF;
            if (type != 2 && type != 4 && type != 5 && type != 6) continue;
            put32(words, ((k + 1) << 30) | (type << 24) | be32(elf, offset + e));
            ++count;
        }
    }
    Bytes out;
    put32(out, s[".text"].second);
    put32(out, s[".data"].second);
    put32(out, s[".rodata"].second);
    put32(out, bss_size);
    put32(out, count);
    out.insert(out.end(), words.begin(), words.end());
    put32(out, static_cast<u32>(out.size() + 4));
    return out;
}

constexpr const char* kSource = R"(
    .set noreorder
    .set noat
    .text
    .globl func_a
func_a:
    jal func_b
    nop
    lui $8, %hi(table)
    lw $9, %lo(table)($8)
    lw $10, %lo(table + 8)($8)
    lui $11, %hi(counter)
    sw $0, %lo(counter)($11)
    lui $12, %hi(message)
    jr $31
    addiu $12, $12, %lo(message)
func_b:
    j func_a
    nop
    .align 4
    .data
table:
    .word func_a
    .word func_b
    .word 0x81000000
    .word message
    .align 4
    .section .rodata
message:
    .asciz "overlay"
    .align 2
back:
    .word table
    .align 4
    .bss
counter:
    .space 0x40
)";

void plant(GuestFixture& fx, GuestAddr at, const Bytes& b) { fx.plant_bytes(at, b); }

TEST(OverlayRelocation, LoadingTheFirstLinkAtTheSecondAddressGivesTheSecondLink) {
    if (!run("command -v mips-linux-gnu-as") || !run("command -v mips-linux-gnu-ld"))
        GTEST_SKIP() << "the MIPS toolchain is not installed";
    velmoran_test::TempFolder dir("velmoran-overlay");
    const fs::path src = dir.path() / "overlay.s", obj = dir.path() / "overlay.o";
    std::ofstream(src) << kSource;
    ASSERT_TRUE(run("mips-linux-gnu-as -EB -march=vr4300 -mabi=32 -non_shared -o " + obj.string() + " " + src.string()));
    const Bytes object = read_file(obj);
    auto s = sections(object);
    const u32 bss = s[".bss"].second;
    const Bytes relocs = relocation_section(object, bss);
    const u32 text = s[".text"].second, data = s[".data"].second, rodata = s[".rodata"].second;
    auto link = [&](u32 at, const std::string& name) {
        const fs::path script = dir.path() / (name + ".ld"), elf = dir.path() / (name + ".elf"),
                       bin = dir.path() / (name + ".bin");
        std::ofstream(script)
            << "SECTIONS {\n . = " << at << ";\n .text : { *(.text) }\n .data : { *(.data) }\n"
            << " .rodata : { *(.rodata*) }\n . = . + " << relocs.size() << ";\n .bss : { *(.bss) }\n"
            << " /DISCARD/ : { *(.reginfo) *(.MIPS.abiflags) *(.pdr) *(.gnu.attributes) *(.comment) }\n}\n";
        EXPECT_TRUE(run("mips-linux-gnu-ld -EB -T " + script.string() + " -o " + elf.string() + " " + obj.string()));
        EXPECT_TRUE(
            run("mips-linux-gnu-objcopy -O binary -j .text -j .data -j .rodata " + elf.string() + " " + bin.string()));
        return read_file(bin);
    };
    const Bytes first = link(kLink1, "first"), second = link(kLink2, "second");
    ASSERT_EQ(first.size(), text + data + rodata);
    ASSERT_EQ(second.size(), first.size());
    ASSERT_NE(first, second);

    Bytes image = first;
    image.insert(image.end(), relocs.begin(), relocs.end());
    const u32 image_size = static_cast<u32>(image.size());
    const u32 size = image_size + bss;

    // A section table with the overlay's two functions.
    static u32 called_a = 0, called_b = 0;
    static kestro::SectionFunc funcs[] = {{[](std::uint8_t*, kestro::GuestCpuContext*) { ++called_a; }, 0, 16},
                                          {[](std::uint8_t*, kestro::GuestCpuContext*) { ++called_b; }, 0, 8}};
    funcs[1].offset = 0x28;  // func_b: ten instructions in
    static kestro::SectionInfo table[] = {{kRom, kLink1, text, funcs, 2, nullptr, 0, 1}};
    kestro::register_overlay_sections({table, 1, 2}, {nullptr, 0});
    kestro::init_overlays();
    {
        GuestFixture fx;
        Guest& g = fx.guest();
        fx.enter(section0_functions());
        fx.enter(gfx::section0_functions());
        fx.enter_os_bridges();
        fx.fake(fn::rom_read).will([&](Guest& c, GuestAddr dest, u32 rom, u32 n) {
            ASSERT_EQ(rom, kRom);
            ASSERT_EQ(n, image_size);
            kestro::copy_to_guest(c.rdram, dest, image.data(), n);
        });
        plant(fx, kLink2, Bytes(size + 16, 0xEE));
        EXPECT_EQ(fx.call(fn::load_overlay_image, kRom, kRom + image_size, kLink1, kLink1 + size, kLink2), size);
        EXPECT_EQ(fx.bytes(kLink2, static_cast<u32>(second.size())), second);
        EXPECT_EQ(fx.bytes(kLink2 + image_size, bss), Bytes(bss, 0)) << "the BSS is cleared";
        EXPECT_EQ(fx.bytes(kLink2 + size, 16), Bytes(16, 0xEE)) << "and nothing after it";
        g.call_address<void()>(kLink2);
        g.call_address<void()>(kLink2 + 0x28);
        EXPECT_EQ(called_a, 1u);
        EXPECT_EQ(called_b, 1u);
        EXPECT_EQ(kestro::section_addresses[1], kLink2);
    }
    kestro::register_overlay_sections({nullptr, 0, 0}, {nullptr, 0});
    kestro::init_overlays();
}

// --- hand-made relocations ---------------------------------------------------------

constexpr GuestAddr kLoad = 0x80500000u, kHeader = 0x80600000u;
constexpr u32 kLink = 0x80400000u;

struct RelocTest : ::testing::Test {
    GuestFixture fx;
    Guest& g = fx.guest();
    RelocTest() { fx.enter(section0_functions()); }
    // Text of 0x20 bytes, data of 0x10, no read-only data.
    void relocate(std::initializer_list<u32> relocs) {
        const OverlayRelocs h = g.view<OverlayRelocs>(kHeader);
        h.set_text_size(0x20);
        h.set_data_size(0x10);
        h.set_rodata_size(0);
        h.set_count(static_cast<u32>(relocs.size()));
        u32 i = 0;
        for (u32 r : relocs) g.write_u32(kHeader + OverlayRelocs::kSize + 4 * i++, r);
        fx.call(fn::relocate_overlay, kLoad, kHeader, kLink);
    }
    static u32 reloc(u32 section, u32 type, u32 offset) { return section << 30 | type << 24 | offset; }
};

TEST_F(RelocTest, WordsOutsideTheWindowAndUnsafeRelocationsAreLeftAlone) {
    g.write_u32(kLoad + 0x20, 0x80400010u);  // data: a pointer into the overlay
    g.write_u32(kLoad + 0x24, 0x81000000u);  // outside the 16 MB window
    g.write_u32(kLoad + 0x00, 0x3C080000u);  // lui t0 (no high half before the low half below)
    g.write_u32(kLoad + 0x04, 0x8D290010u);  // lw t1, 0x10(t1): its register has no high half
    relocate({reloc(2, 2, 0), reloc(2, 2, 4), reloc(1, 6, 4), reloc(2, 2, 0x40), reloc(1, 2, 0x30)});
    EXPECT_EQ(g.read_u32(kLoad + 0x20), 0x80500010u);
    EXPECT_EQ(g.read_u32(kLoad + 0x24), 0x81000000u);
    EXPECT_EQ(g.read_u32(kLoad + 0x04), 0x8D290010u);
    EXPECT_EQ(g.read_u32(kLoad + 0x00), 0x3C080000u);
}

TEST_F(RelocTest, TwoLowHalvesAfterOneHighHalfAndACarryIntoTheHighHalf) {
    g.write_u32(kLoad + 0x00, 0x3C088040u);                // lui t0, 0x8040
    g.write_u32(kLoad + 0x04, 0x8D097FF0u);                // lw t1, 0x7FF0(t0)
    g.write_u32(kLoad + 0x08, 0x8D0A0004u);                // lw t2, 4(t0)
    fx.call(fn::relocate_overlay, kLoad, kHeader, kLink);  // no relocations yet: nothing changes
    EXPECT_EQ(g.read_u32(kLoad), 0x3C088040u);
    relocate({reloc(1, 5, 0), reloc(1, 6, 4), reloc(1, 6, 8)});
    // 0x80407FF0 becomes 0x80507FF0 and 0x80400004 becomes 0x80500004.
    EXPECT_EQ(g.read_u32(kLoad + 0x04), 0x8D097FF0u);
    EXPECT_EQ(g.read_u32(kLoad + 0x08), 0x8D0A0004u);
    EXPECT_EQ(g.read_u32(kLoad + 0x00), 0x3C088050u);
    // Loaded 0x8000 further on, the low half gets bit 15 and the high half one more.
    g.write_u32(kLoad + 0x00, 0x3C088040u);
    g.write_u32(kLoad + 0x04, 0x8D090010u);
    const OverlayRelocs h = g.view<OverlayRelocs>(kHeader);
    h.set_count(2);
    g.write_u32(kHeader + OverlayRelocs::kSize, reloc(1, 5, 0));
    g.write_u32(kHeader + OverlayRelocs::kSize + 4, reloc(1, 6, 4));
    fx.call(fn::relocate_overlay, kLoad, kHeader, kLoad - 0x8000);
    EXPECT_EQ(g.read_u32(kLoad + 0x04), 0x8D098010u);
    EXPECT_EQ(g.read_u32(kLoad + 0x00), 0x3C088041u);
}

TEST_F(RelocTest, LoadingTakesAHighBlockOrNothing) {
    fx.call(fn::heap_init);
    auto& image = fx.fake(fn::load_overlay_image).returns(0x100u);
    const GuestAddr at = fx.call(fn::load_overlay, 0x1000u, 0x1080u, kLink, kLink + 0x100);
    EXPECT_NE(at, 0u);
    EXPECT_EQ(image.calls(),
              (std::vector<std::tuple<u32, u32, u32, u32, GuestAddr>>{{0x1000u, 0x1080u, kLink, kLink + 0x100, at}}));
    EXPECT_EQ(fx.call(fn::load_overlay, 0x1000u, 0x1080u, kLink, kLink + 0x01000000), 0u);
    EXPECT_EQ(image.call_count(), 1u) << "nothing is read when the heap has no room";
}

TEST_F(RelocTest, ASizeWordBeyondTheImageRelocatesAndClearsNothing) {
    fx.enter_os_bridges();
    auto& relocate = fx.fake(fn::relocate_overlay);
    auto& zero = fx.fake(gfx::fn::zero_bytes);
    fx.fake(fn::rom_read).will([](Guest& c, GuestAddr dest, u32, u32 n) { c.write_u32(dest + n - 4, 0x1000u); });
    EXPECT_EQ(fx.call(fn::load_overlay_image, 0x1000u, 0x1080u, kLink, kLink + 0x100, kLoad), 0x100u);
    EXPECT_EQ(relocate.call_count(), 0u);
    EXPECT_EQ(zero.call_count(), 0u);
}

}  // namespace
}  // namespace game::core
