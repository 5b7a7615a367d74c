#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "mips_fixtures/fixtures.h"

namespace mips_fixtures {

namespace {

constexpr std::uint32_t kEventTarget = 0xFFFFFFFDu;
constexpr std::uint32_t kImportTarget = 0xFFFFFFFEu;
constexpr std::uint32_t kLocalFlag = 0x80000000u;

template <typename T>
std::size_t index_of(const std::vector<T>& list, const T& value) {
    return static_cast<std::size_t>(std::find(list.begin(), list.end(), value) - list.begin());
}

std::uint32_t number(const std::string& text) { return static_cast<std::uint32_t>(std::stoul(text, nullptr, 0)); }

// One section of the mod: an allocated section with bytes, and the zero-filled
// section that directly follows it, if any.
struct ModSection {
    std::size_t elf_index;
    std::uint32_t vram, size, bss_size;
};

std::int32_t sign16(std::uint32_t word) { return static_cast<std::int16_t>(word & 0xFFFF); }

}  // namespace

ModDescription ModDescription::load(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    ModDescription d;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        const std::string& k = w[0];
        const std::size_t n = w.size();
        if (k == "game" && n == 4) {
            d.game_sections.push_back({number(w[1]), number(w[2]), number(w[3])});
        } else if (k == "dependency" && n == 2) {
            d.dependencies.push_back(w[1]);
        } else if (k == "import" && n == 3) {
            d.imports.emplace_back(w[1], w[2]);
        } else if (k == "dependency_event" && n == 3) {
            d.dependency_events.emplace_back(w[1], w[2]);
        } else if (k == "event" && n == 2) {
            d.events.push_back(w[1]);
        } else if (k == "export" && n == 2) {
            d.exports.push_back(w[1]);
        } else if (k == "callback" && n == 4) {
            d.callbacks.push_back({w[1], w[2], w[3]});
        } else if ((k == "replace" || k == "hook") && n == 5) {
            (k == "replace" ? d.replacements : d.hooks).push_back({w[1], number(w[2]), number(w[3]), number(w[4])});
        } else {
            throw std::runtime_error("bad line in " + path.string() + ": " + line);
        }
    }
    return d;
}

ConvertedMod convert(ElfFile elf, const ModDescription& d, const ConvertOptions& options) {
    ConvertedMod mod;
    SymbolFileWriter w;

    std::vector<ModSection> sections;
    for (std::size_t i = 0; i < elf.sections.size(); i++) {
        const ElfSection& s = elf.sections[i];
        if (!(s.flags & kShfAlloc) || s.size == 0) continue;
        if (s.type == kShtProgbits) {
            sections.push_back({i, s.addr, s.size, 0});
        } else if (s.type == kShtNobits) {
            if (!sections.empty() && sections.back().vram + sections.back().size + sections.back().bss_size == s.addr) {
                sections.back().bss_size += s.size;
            } else {
                sections.push_back({i, s.addr, 0, s.size});
            }
        }
    }

    // The image: every section's bytes at its vram less the base, or, when
    // shuffled, the last section first with 0x40 bytes between sections.
    std::vector<std::uint32_t> image_offsets(sections.size());
    std::uint32_t next = 0;
    for (std::size_t k = 0; k < sections.size(); k++) {
        const std::size_t i = options.shuffle_image ? sections.size() - 1 - k : k;
        const ModSection& ms = sections[i];
        const ElfSection& s = elf.sections[ms.elf_index];
        if (ms.vram < kModBase) throw std::runtime_error("section " + s.name + " is below the mod base");
        const std::uint32_t at = options.shuffle_image ? next + 0x40 : ms.vram - kModBase;
        image_offsets[i] = at;
        next = at + ms.size;
        if (s.type == kShtProgbits) {
            if (mod.binary.size() < at + s.bytes.size()) mod.binary.resize(at + s.bytes.size());
            std::copy(s.bytes.begin(), s.bytes.end(), mod.binary.begin() + at);
        }
    }

    for (const auto& dep : d.dependencies) w.dependencies.push_back(Name(dep));
    for (std::size_t i = 0; i < d.game_sections.size(); i++) {
        mod.game_sections[d.game_sections[i].rom] = static_cast<std::uint16_t>(i);
    }
    std::vector<std::string> import_symbols, event_symbols;
    for (const auto& [symbol, dep] : d.imports) {
        const std::size_t index = index_of(d.dependencies, dep);
        if (index == d.dependencies.size()) throw std::runtime_error("import of an undeclared dependency " + dep);
        w.imports.push_back({symbol, static_cast<std::uint32_t>(index)});
        import_symbols.push_back(symbol);
    }
    for (const auto& [dep, name] : d.dependency_events) {
        w.dependency_events.push_back({name, static_cast<std::uint32_t>(index_of(d.dependencies, dep))});
    }
    for (const auto& e : d.events) {
        w.events.push_back(Name(e));
        event_symbols.push_back(e);
    }

    // Relocation targets: an address inside a mod section, a game section, or
    // a named import or event.
    auto target_of = [&](std::uint32_t address, const std::string& symbol, SymbolFileWriter::Reloc& r) {
        if (const std::size_t i = index_of(import_symbols, symbol); i < import_symbols.size()) {
            r.target_section = kImportTarget;
            r.target_offset = static_cast<std::uint32_t>(i);
            return;
        }
        if (const std::size_t i = index_of(event_symbols, symbol); i < event_symbols.size()) {
            r.target_section = kEventTarget;
            r.target_offset = static_cast<std::uint32_t>(i);
            return;
        }
        // Inside a section first; an address just past a section's end (an
        // end marker) belongs to that section only when no section holds it.
        for (const bool at_end : {false, true}) {
            for (std::size_t i = 0; i < sections.size(); i++) {
                const auto& ms = sections[i];
                const std::uint32_t extent = ms.size + ms.bss_size;
                if (address >= ms.vram && (address - ms.vram < extent || (at_end && address - ms.vram == extent))) {
                    r.target_section = kLocalFlag | static_cast<std::uint32_t>(i);
                    r.target_offset = address - ms.vram;
                    return;
                }
            }
        }
        for (const auto& g : d.game_sections) {
            if (address >= g.vram && address - g.vram < g.size) {
                r.target_section = g.rom;
                r.target_offset = address - g.vram;
                return;
            }
        }
        throw std::runtime_error("relocation target " + symbol + " lies in no section");
    };

    std::map<std::string, std::uint32_t> function_index;
    std::uint32_t functions = 0;
    for (std::size_t i = 0; i < sections.size(); i++) {
        const ModSection& ms = sections[i];
        const ElfSection& s = elf.sections[ms.elf_index];
        SymbolFileWriter::Section out;
        out.image_offset = image_offsets[i];
        out.vram = ms.vram;
        out.size = ms.size;
        out.bss_size = ms.bss_size;

        std::vector<const ElfSymbol*> funcs;
        for (const auto& sym : elf.symbols) {
            if (sym.type == 2 && sym.section == ms.elf_index && sym.size != 0) funcs.push_back(&sym);
        }
        std::sort(funcs.begin(), funcs.end(), [](auto* a, auto* b) { return a->value < b->value; });
        for (const ElfSymbol* f : funcs) {
            out.functions.push_back({f->value - ms.vram, f->size});
            function_index[f->name] = functions++;
            mod.function_names.push_back(f->name);
        }

        for (std::size_t j = 0; j < s.relocs.size(); j++) {
            const ElfReloc& rel = s.relocs[j];
            const std::string& symbol = elf.symbols.at(rel.symbol).name;
            const std::uint32_t word = elf.word_at(rel.offset);
            std::uint32_t target = 0;
            switch (rel.type) {
            case 2: target = word; break;
            case 4: target = ((rel.offset + 4) & 0xF0000000u) | ((word & 0x03FFFFFFu) << 2); break;
            case 5: {
                // The high half pairs with the next low half of the same symbol.
                std::size_t k = j + 1;
                while (k < s.relocs.size() && !(s.relocs[k].type == 6 && s.relocs[k].symbol == rel.symbol)) k++;
                if (k == s.relocs.size()) throw std::runtime_error("high half without its low half");
                target = (word << 16) + static_cast<std::uint32_t>(sign16(elf.word_at(s.relocs[k].offset)));
                break;
            }
            case 6: {
                // A low half belongs to the last high half of the same symbol.
                std::size_t k = j;
                while (k > 0 && !(s.relocs[k - 1].type == 5 && s.relocs[k - 1].symbol == rel.symbol)) k--;
                if (k == 0) throw std::runtime_error("low half without a high half");
                target = (elf.word_at(s.relocs[k - 1].offset) << 16) + static_cast<std::uint32_t>(sign16(word));
                break;
            }
            default: throw std::runtime_error("relocation type " + std::to_string(rel.type) + " is not supported");
            }
            SymbolFileWriter::Reloc r;
            r.offset = rel.offset - ms.vram;
            r.type = rel.type;
            target_of(target, symbol, r);
            out.relocs.push_back(r);
        }
        if (options.reverse_relocs) std::reverse(out.relocs.begin(), out.relocs.end());
        w.sections.push_back(std::move(out));
    }

    auto function = [&](const std::string& name) {
        const auto it = function_index.find(name);
        if (it == function_index.end()) throw std::runtime_error("no function " + name);
        return it->second;
    };
    for (const auto& e : d.exports) w.exports.push_back({function(e), Name(e)});
    for (const auto& c : d.callbacks) {
        std::uint32_t event = 0;
        while (event < d.dependency_events.size() && d.dependency_events[event] != std::make_pair(c.dependency, c.event)) {
            event++;
        }
        if (event == d.dependency_events.size()) throw std::runtime_error("callback of an undeclared event");
        w.callbacks.emplace_back(event, function(c.function));
    }
    for (const auto& p : d.replacements) w.replacements.push_back({function(p.function), p.rom, p.vram, p.flags});
    for (const auto& p : d.hooks) w.hooks.push_back({function(p.function), p.rom, p.vram, p.flags});

    mod.symbols = w.bytes();
    mod.elf = std::move(elf);
    return mod;
}

}  // namespace mips_fixtures
