// The argument placement of every function list row, checked against the MIPS
// compiler's own: a caller of each distinct signature is compiled for the O32
// ABI, and every argument must travel where game/abi.h puts it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/abi.h"
#include "game/engine/functions.h"
#include "game/objects/functions.h"
#include "velmoran_test/files.h"

namespace {

using namespace game;

template <class T>
const char* c_type() {
    if constexpr (std::is_enum_v<T>) return c_type<std::underlying_type_t<T>>();
    else if constexpr (std::is_same_v<T, float>) return "float";
    else if constexpr (std::is_same_v<T, double>) return "double";
    else if constexpr (std::is_same_v<T, u8>) return "unsigned char";
    else if constexpr (std::is_same_v<T, s8>) return "signed char";
    else if constexpr (std::is_same_v<T, u16>) return "unsigned short";
    else if constexpr (std::is_same_v<T, s16>) return "short";
    else if constexpr (std::is_same_v<T, u32>) return "unsigned int";
    else if constexpr (std::is_same_v<T, s32>) return "int";
    else if constexpr (std::is_same_v<T, u64>) return "unsigned long long";
    else return "long long";
}

struct Signature {
    std::vector<std::string> types;
    std::vector<game::abi::Kind> kinds;
    std::vector<game::abi::Loc> locs;
};

template <class Sig>
struct Describe;
template <class R, class... A>
struct Describe<R(A...)> {
    static Signature get() {
        Signature s;
        (s.types.push_back(c_type<A>()), ...);
        (s.kinds.push_back(game::abi::kind_of<A>()), ...);
        for (std::size_t i = 0; i < sizeof...(A); ++i) s.locs.push_back(game::abi::Layout<A...>::loc(i));
        return s;
    }
};

struct Row {
    const char* name;
    Signature signature;
};
#define OBJECTS_PLACEMENT_ROW(VRAM, SIZE, NAME, SIG) Row{#NAME, Describe<SIG>::get()},

// Where the compiled caller put each value: a register number or a stack offset.
// Integers are constants, floats are loaded from globals named after their value.
struct Placed {
    std::map<long, int> reg;
    std::map<long, int> fpr;
    std::map<long, int> stack;
};

Placed parse(const std::string& assembly) {
    Placed placed;
    std::map<int, long> last_value;   // register -> value last loaded into it
    std::map<int, long> last_fvalue;  // float register -> value last loaded into it
    std::istringstream in(assembly);
    for (std::string line; std::getline(in, line);) {
        int r = 0, offset = 0;
        long value = 0;
        if (std::sscanf(line.c_str(), " li $%d,%ld", &r, &value) == 2 ||
            std::sscanf(line.c_str(), " lw $%d,%%lo(v%ld)", &r, &value) == 2) {
            last_value[r] = value;
            placed.reg[value] = r;
        } else if (std::sscanf(line.c_str(), " lwc1 $f%d,%%lo(v%ld)", &r, &value) == 2) {
            last_fvalue[r] = value;
            placed.fpr[value] = r;
        } else if (std::sscanf(line.c_str(), " sw $%d,%d($sp)", &r, &offset) == 2 &&
                   line.find("($sp)") != std::string::npos) {
            const auto it = last_value.find(r);
            if (it != last_value.end()) placed.stack[it->second] = offset;
        } else if (std::sscanf(line.c_str(), " swc1 $f%d,%d($sp)", &r, &offset) == 2) {
            const auto it = last_fvalue.find(r);
            if (it != last_fvalue.end()) placed.stack[it->second] = offset;
        }
    }
    return placed;
}

TEST(ObjectsPlacement, EveryArgumentSitsWhereTheGameAbiPutsIt) {
    const std::string compiler = GAME_MIPS_GCC;
    if (compiler.empty()) GTEST_SKIP() << "no mips-linux-gnu-gcc (scripts/setup.sh installs it)";
    const Row rows[] = {GAME_OBJECTS_FUNCTIONS(OBJECTS_PLACEMENT_ROW) GAME_ENGINE_FUNCTIONS(OBJECTS_PLACEMENT_ROW)};
    velmoran_test::TempFolder dir("objects-placement");
    std::map<std::string, const Row*> distinct;
    for (const Row& row : rows) {
        std::string key;
        for (const std::string& t : row.signature.types) key += t + ",";
        distinct.emplace(key, &row);
    }
    ASSERT_GT(distinct.size(), 5u);
    for (const auto& [key, row] : distinct) {
        const Signature& s = row->signature;
        if (s.types.empty()) continue;
        SCOPED_TRACE(std::string(row->name) + "(" + key + ")");
        std::string proto, args, globals;
        for (std::size_t i = 0; i < s.types.size(); ++i) {
            const std::string value = std::to_string(17 + i);
            proto += (i ? ", " : "") + s.types[i];
            if (s.kinds[i] == game::abi::Kind::Single) {
                globals += "extern float v" + value + ";\n";
                args += (i ? ", v" : "v") + value;
            } else {
                ASSERT_EQ(s.kinds[i], game::abi::Kind::Word) << "this check reads words and floats only; extend it";
                args += (i ? ", " : "") + ("(" + s.types[i] + ")" + value);
            }
        }
        const auto source = dir.path() / "call.c", assembly = dir.path() / "call.s";
        std::ofstream(source) << globals << "void f(" << proto << ");\nvoid caller(void) { f(" << args << "); }\n";
        const std::string command =
            compiler + " -mabi=32 -O2 -fno-pic -mno-abicalls -S " + source.string() + " -o " + assembly.string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const Placed placed = parse(velmoran_test::read_file(assembly));
        for (std::size_t i = 0; i < s.types.size(); ++i) {
            SCOPED_TRACE(i);
            const long value = static_cast<long>(17 + i);
            const game::abi::Loc loc = s.locs[i];
            if (loc.place == game::abi::Place::Gpr) {
                ASSERT_TRUE(placed.reg.count(value));
                EXPECT_EQ(placed.reg.at(value), loc.reg);
            } else if (loc.place == game::abi::Place::Fpr) {
                ASSERT_TRUE(placed.fpr.count(value));
                EXPECT_EQ(placed.fpr.at(value), loc.reg);
            } else {
                ASSERT_TRUE(placed.stack.count(value));
                EXPECT_EQ(placed.stack.at(value), loc.offset);
            }
        }
    }
}

}  // namespace
