// Every guest address is named once: a record or word that two headers both
// define drifts apart as soon as one side learns more about it. This scans the
// game's real headers for address constants and reports any address defined
// twice.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Definition {
    std::string header;
    std::string name;
};

// Address constants as the headers write them: `Global<T> name{0x8...u}` (a
// variable in `var` or a constant) and `GuestAddr kName = 0x8...u;`.
std::map<std::string, std::vector<Definition>> address_definitions(const fs::path& game_dir) {
    static const std::regex pattern(
        R"((?:Global<[^>]*>\s+(\w+)\s*\{\s*(0x8[0-9A-Fa-f]{7})u?\s*\})|(?:GuestAddr\s+(k\w+)\s*=\s*(0x8[0-9A-Fa-f]{7})u?\s*;))");
    std::map<std::string, std::vector<Definition>> out;
    for (const fs::directory_entry& subsystem : fs::directory_iterator(game_dir)) {
        const fs::path include = subsystem.path() / "include";
        if (!fs::is_directory(include)) continue;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(include)) {
            if (!e.is_regular_file() || e.path().extension() != ".h") continue;
            std::ifstream in(e.path());
            for (std::string line; std::getline(in, line);) {
                line = line.substr(0, line.find("//"));  // examples in comments define nothing
                for (std::sregex_iterator m(line.begin(), line.end(), pattern), end; m != end; ++m) {
                    const bool global = (*m)[1].matched;
                    std::string address = (*m)[global ? 2 : 4].str();
                    for (char& c : address) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    out[address].push_back({fs::relative(e.path(), game_dir).string(), (*m)[global ? 1 : 3].str()});
                }
            }
        }
    }
    return out;
}

TEST(GuestNames, EveryGuestAddressIsDefinedByOneHeader) {
    const auto definitions = address_definitions(VELMORAN_GAME_DIR);
    // The scan sees the headers: the graphics buffers and the stack registry's head.
    ASSERT_TRUE(definitions.count("0X801940C0")) << "no headers scanned under " << VELMORAN_GAME_DIR;
    ASSERT_TRUE(definitions.count("0X800AA3A0"));
    std::string twice;
    for (const auto& [address, defs] : definitions) {
        if (defs.size() < 2) continue;
        twice += address + ":";
        for (const Definition& d : defs) twice += " " + d.name + " (" + d.header + ")";
        twice += "\n";
    }
    EXPECT_EQ(twice, "") << "addresses named more than once; include the owner's header instead";
}

}  // namespace
