#include "kestro/mod_symbols.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace kestro::mods {

using N64Kestro::SymbolContext;

namespace {

constexpr char kMagic[8] = {'N', '6', '4', 'K', 'S', 'Y', 'M', 'S'};
constexpr std::size_t kHeaderSize = 52;
constexpr std::size_t kSectionHeaderSize = 28;
constexpr std::uint32_t kEventTargetRom = 0xFFFFFFFDu;
constexpr std::uint32_t kImportTargetRom = 0xFFFFFFFEu;
constexpr std::uint32_t kLocalSectionFlag = 0x80000000u;

std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// One diagnostic line for the mod's author.
[[gnu::format(printf, 1, 2)]] void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

// Reads the file front to back; every table is checked to fit before it is read.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t remaining() const { return bytes_.size() - pos_; }
    // True when `count` entries of `entry_size` bytes fit in the rest of the file.
    bool fits(std::uint64_t count, std::size_t entry_size) const { return count <= remaining() / entry_size; }
    const std::uint8_t* take(std::size_t n) {
        const std::uint8_t* p = bytes_.data() + pos_;
        pos_ += n;
        return p;
    }
    std::size_t position() const { return pos_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// Room for `count` entries, but never more than the rest of the file can hold,
// so a huge count in the header allocates nothing before its table is checked.
template <typename T>
void reserve_for(std::vector<T>& list, std::uint32_t count, const Reader& reader, std::size_t entry_size) {
    list.reserve(std::min<std::size_t>(count, reader.remaining() / entry_size));
}

struct Header {
    std::uint32_t sections, dependencies, imports, dependency_events, replacements, exports, callbacks, events, hooks,
        string_size;
};

class V1Parser {
public:
    V1Parser(std::span<const std::uint8_t> file, const GameSectionsByRom& games, SymbolContext& out)
        : reader_(file), games_(games), out_(out) {}

    bool run();

private:
    // The name at (start, size) of the string data, or false when it lies outside.
    bool name_at(std::uint32_t start, std::uint32_t size, std::string& name) const {
        if (static_cast<std::uint64_t>(start) + size > strings_.size()) return false;
        name.assign(reinterpret_cast<const char*>(strings_.data()) + start, size);
        return true;
    }
    bool read_sections();
    bool read_dependencies();
    bool read_imports();
    bool read_dependency_events();
    bool read_exports();
    bool read_callbacks();
    bool read_events();
    bool check_indices() const;

    Reader reader_;
    const GameSectionsByRom& games_;
    SymbolContext& out_;
    Header h_{};
    std::span<const std::uint8_t> strings_;
};

bool V1Parser::run() {
    if (!reader_.fits(1, kHeaderSize)) return false;
    const std::uint8_t* header = reader_.take(kHeaderSize);
    h_ = {le32(header + 12), le32(header + 16), le32(header + 20), le32(header + 24), le32(header + 28),
          le32(header + 32), le32(header + 36), le32(header + 40), le32(header + 44), le32(header + 48)};
    if (h_.string_size % 4 != 0) {
        say("String data size of %zu is not a multiple of 4\n", static_cast<std::size_t>(h_.string_size));
        return false;
    }
    if (!reader_.fits(h_.string_size, 1)) return false;
    strings_ = {reader_.take(h_.string_size), h_.string_size};

    reserve_for(out_.sections, h_.sections, reader_, kSectionHeaderSize);
    reserve_for(out_.dependencies, h_.dependencies, reader_, 12);
    reserve_for(out_.imports, h_.imports, reader_, 12);
    reserve_for(out_.dependency_events, h_.dependency_events, reader_, 12);
    reserve_for(out_.callbacks, h_.callbacks, reader_, 8);
    reserve_for(out_.events, h_.events, reader_, 8);
    reserve_for(out_.hooks, h_.hooks, reader_, 16);

    if (!read_sections() || !read_dependencies() || !read_imports() || !read_dependency_events()) return false;

    if (!reader_.fits(h_.replacements, 16)) {
        say("Failed to read replacements (count: %zu)\n", static_cast<std::size_t>(h_.replacements));
        return false;
    }
    out_.replacements.resize(h_.replacements);
    for (auto& r : out_.replacements) {
        const std::uint8_t* p = reader_.take(16);
        r = {le32(p), le32(p + 4), le32(p + 8), le32(p + 12)};
    }

    if (!read_exports() || !read_callbacks() || !read_events()) return false;

    if (!reader_.fits(h_.hooks, 16)) {
        say("Failed to read hooks (count: %zu)\n", static_cast<std::size_t>(h_.hooks));
        return false;
    }
    for (std::uint32_t n = 0; n < h_.hooks; n++) {
        const std::uint8_t* p = reader_.take(16);
        out_.hooks.push_back({le32(p), le32(p + 4), le32(p + 8), le32(p + 12)});
    }
    if (reader_.remaining() != 0) return false;
    if (!check_indices()) return false;
    // The translator walks each section's relocations in address order, so a
    // file may list them in any order; equal addresses keep the file's order.
    out_.section_functions.resize(out_.sections.size());
    for (auto& section : out_.sections) {
        std::stable_sort(section.relocs.begin(), section.relocs.end(),
                         [](const auto& a, const auto& b) { return a.address < b.address; });
    }
    return true;
}

bool V1Parser::read_sections() {
    for (std::size_t i = 0; i < h_.sections; i++) {
        if (!reader_.fits(1, kSectionHeaderSize)) return false;
        const std::uint8_t* p = reader_.take(kSectionHeaderSize);
        const std::uint32_t flags = le32(p);
        const std::uint32_t func_count = le32(p + 20);
        const std::uint32_t reloc_count = le32(p + 24);
        N64Kestro::SymbolSection& section = out_.sections.emplace_back();
        section.image_offset = le32(p + 4);
        section.vram = le32(p + 8);
        section.size = le32(p + 12);
        section.bss_size = le32(p + 16);
        section.name = "mod_section_" + std::to_string(i);
        section.relocatable = true;
        section.fixed_address = (flags & 1u) != 0;
        section.globally_loaded = (flags & 2u) != 0;
        if (section.fixed_address && !section.globally_loaded) {
            say("Fixed address sections that aren't globally loaded aren't currently supported\n");
            return false;
        }
        if (section.globally_loaded && !section.fixed_address) {
            say("A globally loaded section must have a fixed address\n");
            return false;
        }
        if (!reader_.fits(func_count, 8)) {
            say("Failed to read funcs (count: %d)\n", static_cast<int>(func_count));
            return false;
        }
        const std::uint8_t* funcs = reader_.take(std::size_t{func_count} * 8);
        if (!reader_.fits(reloc_count, 16)) {
            say("Failed to read relocs (count: %d)\n", static_cast<int>(reloc_count));
            return false;
        }
        const std::uint8_t* relocs = reader_.take(std::size_t{reloc_count} * 16);

        for (std::size_t k = 0; k < func_count; k++) {
            const std::uint32_t offset = le32(funcs + 8 * k);
            const std::uint32_t size = le32(funcs + 8 * k + 4);
            const std::uint32_t image_offset = section.image_offset + offset;
            if (image_offset % 4 != 0) {
                say("Function %zu in section %zu file offset is not a multiple of 4\n", k, i);
                return false;
            }
            if (size % 4 != 0) {
                say("Function %zu in section %zu size is not a multiple of 4\n", k, i);
                return false;
            }
            const std::uint32_t vram = section.vram + offset;
            out_.functions_by_vram[vram].push_back(out_.functions.size());
            if (out_.section_functions.size() <= i) out_.section_functions.resize(i + 1);
            out_.section_functions[i].push_back(out_.functions.size());
            N64Kestro::SymbolFunction& func = out_.functions.emplace_back();
            func.vram = vram;
            func.image_offset = image_offset;
            func.size = size;
            func.section_index = static_cast<std::uint16_t>(i);
        }

        section.relocs.reserve(reloc_count);
        for (std::size_t j = 0; j < reloc_count; j++) {
            const std::uint8_t* r = relocs + 16 * j;
            const std::uint32_t target = le32(r + 12);
            N64Kestro::SymbolReloc reloc;
            reloc.address = section.vram + le32(r);
            reloc.type = r[4];
            if (target == kEventTargetRom || target == kImportTargetRom) {
                reloc.target_section =
                    target == kEventTargetRom ? N64Kestro::EventSectionIndex : N64Kestro::ImportSectionIndex;
                reloc.symbol_index = le32(r + 8);
                reloc.reference_symbol = true;
            } else if (target & kLocalSectionFlag) {
                const std::uint32_t local = target & 0xFFFFu;
                if (local >= h_.sections) {
                    say("Reloc %zu in section %zu references local section %u, but only %zu exist\n", j, i, local,
                        static_cast<std::size_t>(h_.sections));
                    return false;
                }
                reloc.target_section = static_cast<std::uint16_t>(local);
                reloc.target_offset = le32(r + 8);
            } else {
                const auto game = games_.find(target);
                if (game == games_.end()) {
                    say("Reloc %zu in section %zu has a target section vrom (%08X) that doesn't match any original "
                        "section\n",
                        j, i, target);
                    return false;
                }
                reloc.target_section = game->second;
                reloc.target_offset = le32(r + 8);
                reloc.reference_symbol = true;
            }
            section.relocs.push_back(reloc);
        }
    }
    return true;
}

bool V1Parser::read_dependencies() {
    if (!reader_.fits(h_.dependencies, 12)) {
        say("Failed to read dependencies (count: %zu)\n", static_cast<std::size_t>(h_.dependencies));
        return false;
    }
    for (std::size_t n = 0; n < h_.dependencies; n++) {
        const std::uint8_t* p = reader_.take(12);
        const std::uint32_t start = le32(p + 4), size = le32(p + 8);
        std::string id;
        if (!name_at(start, size, id)) {
            say("Dependency %zu has a name start of %u and size of %u, which extend beyond the string data's total "
                "size of %zu\n",
                n, start, size, strings_.size());
            return false;
        }
        // Imports and events name dependencies by position, so a repeated id
        // would leave a position without an entry of its own.
        if (!out_.dependency_index_by_id.emplace(id, out_.dependencies.size()).second) {
            say("Dependency %zu repeats the mod id %s\n", n, id.c_str());
            return false;
        }
        out_.dependencies.push_back(std::move(id));
        out_.import_index_by_name.emplace_back();
        out_.dependency_event_index_by_name.emplace_back();
    }
    return true;
}

bool V1Parser::read_imports() {
    if (!reader_.fits(h_.imports, 12)) {
        say("Failed to read imports (count: %zu)\n", static_cast<std::size_t>(h_.imports));
        return false;
    }
    for (std::size_t n = 0; n < h_.imports; n++) {
        const std::uint8_t* p = reader_.take(12);
        const std::uint32_t start = le32(p), size = le32(p + 4), dependency = le32(p + 8);
        std::string name;
        if (!name_at(start, size, name)) {
            say("Import %zu has a name start of %u and size of %u, which extend beyond the string data's total size "
                "of %zu\n",
                n, start, size, strings_.size());
            return false;
        }
        if (dependency >= out_.dependencies.size()) {
            say("Import %zu belongs to dependency %u, but only %zu dependencies were specified\n", n, dependency,
                out_.dependencies.size());
            return false;
        }
        out_.import_index_by_name[dependency][name] = out_.imports.size();
        out_.imports.push_back({std::move(name), N64Kestro::ImportSectionIndex, 0, true, dependency});
    }
    return true;
}

bool V1Parser::read_dependency_events() {
    if (!reader_.fits(h_.dependency_events, 12)) {
        say("Failed to read dependency events (count: %zu)\n", static_cast<std::size_t>(h_.dependency_events));
        return false;
    }
    for (std::size_t n = 0; n < h_.dependency_events; n++) {
        const std::uint8_t* p = reader_.take(12);
        const std::uint32_t start = le32(p), size = le32(p + 4), dependency = le32(p + 8);
        std::string name;
        if (!name_at(start, size, name)) {
            say("Dependency event %zu has a name start of %u and size of %u, which extend beyond the string data's "
                "total size of %zu\n",
                n, start, size, strings_.size());
            return false;
        }
        if (dependency >= out_.dependencies.size()) return false;
        // Callbacks name dependency events by position: a repeat is refused.
        if (!out_.dependency_event_index_by_name[dependency].emplace(name, out_.dependency_events.size()).second) {
            say("Dependency event %zu repeats the event %s of dependency %u\n", n, name.c_str(), dependency);
            return false;
        }
        out_.dependency_events.push_back({dependency, std::move(name)});
    }
    return true;
}

bool V1Parser::read_exports() {
    if (!reader_.fits(h_.exports, 12)) {
        say("Failed to read exports (count: %zu)\n", static_cast<std::size_t>(h_.exports));
        return false;
    }
    out_.exports.resize(h_.exports);
    for (std::size_t n = 0; n < h_.exports; n++) {
        const std::uint8_t* p = reader_.take(12);
        const std::uint32_t index = le32(p), start = le32(p + 4), size = le32(p + 8);
        if (index >= out_.functions.size()) {
            say("Export %zu has a function index of %u, but the symbol file only has %zu functions\n", n, index,
                out_.functions.size());
            return false;
        }
        std::string name;
        if (!name_at(start, size, name)) {
            say("Export %zu has a name start of %u and size of %u, which extend beyond the string data's total size "
                "of %zu\n",
                n, start, size, strings_.size());
            return false;
        }
        std::string& function_name = out_.functions[index].name;
        if (!function_name.empty()) {
            say("Function %u is exported twice (%s and %s)\n", index, function_name.c_str(), name.c_str());
            return false;
        }
        out_.exports[n] = index;
        function_name = std::move(name);
    }
    return true;
}

bool V1Parser::read_callbacks() {
    if (!reader_.fits(h_.callbacks, 8)) {
        say("Failed to read callbacks (count: %zu)\n", static_cast<std::size_t>(h_.callbacks));
        return false;
    }
    for (std::size_t n = 0; n < h_.callbacks; n++) {
        const std::uint8_t* p = reader_.take(8);
        const std::uint32_t event = le32(p), function = le32(p + 4);
        if (event >= h_.dependency_events) {
            say("Callback %zu is connected to dependency event %u, but only %zu dependency events were specified\n", n,
                event, static_cast<std::size_t>(h_.dependency_events));
            return false;
        }
        if (function >= out_.functions.size()) {
            say("Callback %zu uses function %u, but only %zu functions were specified\n", n, function,
                out_.functions.size());
            return false;
        }
        out_.callbacks.push_back({function, event});
    }
    return true;
}

bool V1Parser::read_events() {
    if (!reader_.fits(h_.events, 8)) {
        say("Failed to read events (count: %zu)\n", static_cast<std::size_t>(h_.events));
        return false;
    }
    for (std::size_t n = 0; n < h_.events; n++) {
        const std::uint8_t* p = reader_.take(8);
        const std::uint32_t start = le32(p), size = le32(p + 4);
        std::string name;
        if (!name_at(start, size, name)) {
            say("Event %zu has a name start of %u and size of %u, which extend beyond the string data's total size "
                "of %zu\n",
                n, start, size, strings_.size());
            return false;
        }
        out_.event_index_by_name[name] = out_.events.size();
        out_.events.push_back({std::move(name)});
    }
    return true;
}

// The values later code indexes with, checked once every table is known.
bool V1Parser::check_indices() const {
    for (std::size_t i = 0; i < out_.sections.size(); i++) {
        const auto& section = out_.sections[i];
        for (std::size_t j = 0; j < section.relocs.size(); j++) {
            const auto& reloc = section.relocs[j];
            const std::uint32_t offset = reloc.address - section.vram;
            if (std::uint64_t{offset} + 4 > section.size) {
                say("Reloc %zu in section %zu has an offset of 0x%X outside the section's size of 0x%X\n", j, i, offset,
                    section.size);
                return false;
            }
            if (reloc.target_section == N64Kestro::ImportSectionIndex && reloc.symbol_index >= out_.imports.size()) {
                say("Reloc %zu in section %zu references import %u, but only %zu imports exist\n", j, i, reloc.symbol_index,
                    out_.imports.size());
                return false;
            }
            if (reloc.target_section == N64Kestro::EventSectionIndex && reloc.symbol_index >= out_.events.size()) {
                say("Reloc %zu in section %zu references event %u, but only %zu events exist\n", j, i, reloc.symbol_index,
                    out_.events.size());
                return false;
            }
        }
    }
    for (std::size_t n = 0; n < out_.replacements.size(); n++) {
        if (out_.replacements[n].function_index >= out_.functions.size()) {
            say("Replacement %zu uses function %u, but only %zu functions exist\n", n, out_.replacements[n].function_index,
                out_.functions.size());
            return false;
        }
    }
    for (std::size_t n = 0; n < out_.hooks.size(); n++) {
        if (out_.hooks[n].function_index >= out_.functions.size()) {
            say("Hook %zu uses function %u, but only %zu functions exist\n", n, out_.hooks[n].function_index,
                out_.functions.size());
            return false;
        }
    }
    return true;
}

}  // namespace

bool parse_mod_symbols_v1(std::span<const std::uint8_t> symbol_file, const GameSectionsByRom& game_sections_by_rom,
                          SymbolContext& out) {
    return V1Parser(symbol_file, game_sections_by_rom, out).run();
}

ModSymbolsResult parse_mod_symbols(std::span<const std::uint8_t> symbol_file, std::span<const std::uint8_t> binary,
                                   const GameSectionsByRom& game_sections_by_rom, SymbolContext& out) {
    out = SymbolContext{};
    if (symbol_file.size() < 12 || std::memcmp(symbol_file.data(), kMagic, sizeof kMagic) != 0) {
        return ModSymbolsResult::NotSymbolFile;
    }
    if (le32(symbol_file.data() + 8) != 1) return ModSymbolsResult::UnsupportedSymbolVersion;
    if (!parse_mod_symbols_v1(symbol_file, game_sections_by_rom, out)) {
        out = SymbolContext{};
        return ModSymbolsResult::SymbolFileCorrupt;
    }
    // The loader copies whole sections out of the image.
    for (const auto& section : out.sections) {
        if (std::uint64_t{section.image_offset} + section.size > binary.size()) {
            out = SymbolContext{};
            return ModSymbolsResult::FunctionOutsideBinary;
        }
    }
    for (auto& func : out.functions) {
        if (std::uint64_t{func.image_offset} + func.size > binary.size()) {
            out = SymbolContext{};
            return ModSymbolsResult::FunctionOutsideBinary;
        }
        func.words.resize(func.size / 4);
        if (func.size != 0) std::memcpy(func.words.data(), binary.data() + func.image_offset, func.size);
    }
    return ModSymbolsResult::SymbolsParsed;
}

}  // namespace kestro::mods
