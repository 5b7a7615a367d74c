#include <fstream>
#include <iterator>
#include <stdexcept>

#include "mips_fixtures/fixtures.h"

namespace mips_fixtures {

namespace {

constexpr std::uint32_t kShtSymtab = 2;
constexpr std::uint32_t kShtRel = 9;

struct Bytes {
    const std::vector<std::uint8_t>& data;
    void need(std::size_t offset, std::size_t size) const {
        if (offset > data.size() || size > data.size() - offset) throw std::runtime_error("ELF file is truncated");
    }
    std::uint32_t be32(std::size_t offset) const {
        need(offset, 4);
        return (std::uint32_t{data[offset]} << 24) | (std::uint32_t{data[offset + 1]} << 16) |
               (std::uint32_t{data[offset + 2]} << 8) | data[offset + 3];
    }
    std::uint16_t be16(std::size_t offset) const {
        need(offset, 2);
        return static_cast<std::uint16_t>((data[offset] << 8) | data[offset + 1]);
    }
    std::string cstr(std::size_t offset) const {
        std::string s;
        while (true) {
            need(offset, 1);
            if (data[offset] == 0) return s;
            s.push_back(static_cast<char>(data[offset++]));
        }
    }
};

}  // namespace

ElfFile ElfFile::load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Bytes b{data};
    b.need(0, 52);
    // ELF32 (class 1), big-endian (data 2), MIPS (machine 8).
    if (data[0] != 0x7F || data[1] != 'E' || data[2] != 'L' || data[3] != 'F' || data[4] != 1 || data[5] != 2 ||
        b.be16(18) != 8) {
        throw std::runtime_error(path.string() + " is not a big-endian 32-bit MIPS ELF file");
    }
    const std::uint32_t shoff = b.be32(32);
    const std::uint16_t shentsize = b.be16(46), shnum = b.be16(48), shstrndx = b.be16(50);

    struct Raw {
        std::uint32_t name, type, flags, addr, offset, size, link, info;
    };
    std::vector<Raw> raw(shnum);
    for (std::size_t i = 0; i < shnum; i++) {
        const std::size_t h = shoff + i * std::size_t{shentsize};
        raw[i] = {b.be32(h),      b.be32(h + 4),  b.be32(h + 8),  b.be32(h + 12),
                  b.be32(h + 16), b.be32(h + 20), b.be32(h + 24), b.be32(h + 28)};
    }
    if (shstrndx >= shnum) throw std::runtime_error("bad section name table");

    ElfFile elf;
    elf.sections.resize(shnum);
    std::size_t symtab = 0;
    for (std::size_t i = 0; i < shnum; i++) {
        ElfSection& s = elf.sections[i];
        s.name = b.cstr(raw[shstrndx].offset + std::size_t{raw[i].name});
        s.type = raw[i].type;
        s.flags = raw[i].flags;
        s.addr = raw[i].addr;
        s.size = raw[i].size;
        s.info = raw[i].info;
        if (s.type != kShtNobits && s.type != 0) {
            b.need(raw[i].offset, raw[i].size);
            s.bytes.assign(data.begin() + raw[i].offset, data.begin() + raw[i].offset + raw[i].size);
        }
        if (s.type == kShtSymtab) symtab = i;
    }
    if (symtab == 0) throw std::runtime_error(path.string() + " has no symbol table");

    const Raw& st = raw[symtab];
    for (std::size_t off = st.offset; off + 16 <= std::size_t{st.offset} + st.size; off += 16) {
        ElfSymbol sym;
        sym.name = b.cstr(raw[st.link].offset + std::size_t{b.be32(off)});
        sym.value = b.be32(off + 4);
        sym.size = b.be32(off + 8);
        b.need(off + 12, 4);
        sym.type = data[off + 12] & 0xF;
        sym.section = b.be16(off + 14);
        elf.symbols.push_back(std::move(sym));
    }

    for (std::size_t i = 0; i < shnum; i++) {
        if (raw[i].type != kShtRel) continue;
        if (raw[i].info >= shnum) throw std::runtime_error("relocations for a missing section");
        auto& relocs = elf.sections[raw[i].info].relocs;
        for (std::size_t off = raw[i].offset; off + 8 <= std::size_t{raw[i].offset} + raw[i].size; off += 8) {
            const std::uint32_t info = b.be32(off + 4);
            relocs.push_back({b.be32(off), info >> 8, static_cast<std::uint8_t>(info & 0xFF)});
        }
    }
    return elf;
}

const ElfSymbol* ElfFile::symbol(const std::string& name) const {
    for (const auto& s : symbols) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

std::uint32_t ElfFile::word_at(std::uint32_t address) const {
    for (const auto& s : sections) {
        if ((s.flags & kShfAlloc) && !s.bytes.empty() && address >= s.addr && address - s.addr + 4 <= s.size) {
            const std::uint8_t* p = s.bytes.data() + (address - s.addr);
            return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
        }
    }
    throw std::runtime_error("no linked word at that address");
}

}  // namespace mips_fixtures
