#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "velmoran_test/files.h"

namespace fs = std::filesystem;

namespace {

// A three-layer tree: low < mid < top, with top's folder holding low's.
class LayerCheckTest : public ::testing::Test {
protected:
    velmoran_test::TempFolder tmp{"velmoran-layers"};

    void write(const std::string& relative, const std::string& text) {
        const fs::path path = tmp.path() / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    void SetUp() override {
        write("top/low/include/low/a.h", "#pragma once\n");
        write("top/low/src/a.cpp", "#include \"low/a.h\"\n");
        write("mid/include/mid/b.h", "#pragma once\n#include \"low/a.h\"\n");
        write("mid/src/b.cpp", "#include \"mid/b.h\"\n#include <vector>\n");
        write("top/include/top/c.h", "#pragma once\n#include \"mid/b.h\"\n");
        write("top/src/c.cpp", "#include \"top/c.h\"\n#include \"low/a.h\"\n");
    }

    // Exit status of the check over the tree, its messages in `output`.
    int check(std::string& output) {
        const fs::path log = tmp.path() / "check.log";
        const std::string command = std::string("\"") + VELMORAN_CMAKE + "\" \"-DROOT=" + tmp.path().string() +
                                    "\" \"-DLAYERS=low;top/low;mid;mid;top;top\" -P \"" + VELMORAN_CHECK_LAYERS + "\" > \"" +
                                    log.string() + "\" 2>&1";
        const int status = std::system(command.c_str());
        output = velmoran_test::read_file(log);
        return status;
    }
};

TEST_F(LayerCheckTest, PassesWhenEveryIncludePointsDown) {
    std::string output;
    EXPECT_EQ(check(output), 0) << output;
}

TEST_F(LayerCheckTest, FailsOnAnUpwardIncludeAndNamesTheFile) {
    const struct {
        const char* file;
        const char* include;
        const char* expected;
    } cases[] = {
        {"mid/src/b.cpp", "top/c.h", "mid/src/b.cpp (mid) includes \"top/c.h\" of top, a layer above it"},
        {"top/low/src/a.cpp", "mid/b.h", "top/low/src/a.cpp (low) includes \"mid/b.h\" of mid, a layer above it"},
        {"top/low/include/low/a.h", "top/c.h", "top/low/include/low/a.h (low) includes \"top/c.h\" of top"},
    };
    for (const auto& c : cases) {
        SetUp();
        write(c.file, std::string("#include \"") + c.include + "\"\n");
        std::string output;
        EXPECT_NE(check(output), 0) << c.file;
        EXPECT_NE(output.find(c.expected), std::string::npos) << output;
    }
}

}  // namespace
