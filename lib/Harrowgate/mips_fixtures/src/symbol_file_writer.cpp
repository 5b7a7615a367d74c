#include "mips_fixtures/fixtures.h"

namespace mips_fixtures {

void put_u32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    if (bytes.size() < offset + 4) bytes.resize(offset + 4);
    for (int i = 0; i < 4; i++) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<std::uint8_t> SymbolFileWriter::bytes() const {
    // Names first, so that the string data is known before the tables.
    std::string strings = string_prefix;
    auto place = [&](const Name& n) -> std::pair<std::uint32_t, std::uint32_t> {
        if (n.raw) return {n.start, n.size};
        const auto start = static_cast<std::uint32_t>(strings.size());
        strings += n.text;
        return {start, static_cast<std::uint32_t>(n.text.size())};
    };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> dep_names, import_names, event_dep_names, export_names, event_names;
    for (const auto& d : dependencies) dep_names.push_back(place(d));
    for (const auto& i : imports) import_names.push_back(place(i.name));
    for (const auto& e : dependency_events) event_dep_names.push_back(place(e.name));
    for (const auto& e : exports) export_names.push_back(place(e.name));
    for (const auto& e : events) event_names.push_back(place(e));
    while (strings.size() % 4 != 0) strings.push_back('\0');

    std::vector<std::uint8_t> out;
    auto u32 = [&](std::uint32_t v) { put_u32(out, out.size(), v); };
    const char magic[] = "N64KSYMS";
    out.assign(magic, magic + 8);
    u32(version);
    const std::uint32_t counts[9] = {
        static_cast<std::uint32_t>(sections.size()),     static_cast<std::uint32_t>(dependencies.size()),
        static_cast<std::uint32_t>(imports.size()),      static_cast<std::uint32_t>(dependency_events.size()),
        static_cast<std::uint32_t>(replacements.size()), static_cast<std::uint32_t>(exports.size()),
        static_cast<std::uint32_t>(callbacks.size()),    static_cast<std::uint32_t>(events.size()),
        static_cast<std::uint32_t>(hooks.size())};
    for (int i = 0; i < 9; i++) u32(count_override[i].value_or(counts[i]));
    u32(string_size_override.value_or(static_cast<std::uint32_t>(strings.size())));
    out.insert(out.end(), strings.begin(), strings.end());

    for (const auto& s : sections) {
        u32(s.flags);
        u32(s.image_offset);
        u32(s.vram);
        u32(s.size);
        u32(s.bss_size);
        u32(static_cast<std::uint32_t>(s.functions.size()));
        u32(static_cast<std::uint32_t>(s.relocs.size()));
        for (const auto& f : s.functions) {
            u32(f.offset);
            u32(f.size);
        }
        for (const auto& r : s.relocs) {
            u32(r.offset);
            u32(r.type);  // the type byte, then three bytes the reader skips
            u32(r.target_offset);
            u32(r.target_section);
        }
    }
    for (const auto& d : dep_names) {
        u32(0);
        u32(d.first);
        u32(d.second);
    }
    for (std::size_t i = 0; i < imports.size(); i++) {
        u32(import_names[i].first);
        u32(import_names[i].second);
        u32(imports[i].dependency);
    }
    for (std::size_t i = 0; i < dependency_events.size(); i++) {
        u32(event_dep_names[i].first);
        u32(event_dep_names[i].second);
        u32(dependency_events[i].dependency);
    }
    for (const auto& r : replacements) {
        u32(r.a);
        u32(r.b);
        u32(r.c);
        u32(r.d);
    }
    for (std::size_t i = 0; i < exports.size(); i++) {
        u32(exports[i].function);
        u32(export_names[i].first);
        u32(export_names[i].second);
    }
    for (const auto& c : callbacks) {
        u32(c.first);
        u32(c.second);
    }
    for (const auto& e : event_names) {
        u32(e.first);
        u32(e.second);
    }
    for (const auto& h : hooks) {
        u32(h.a);
        u32(h.b);
        u32(h.c);
        u32(h.d);
    }
    return out;
}

}  // namespace mips_fixtures
