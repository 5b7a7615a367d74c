#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/folders.h"

namespace fs = std::filesystem;

namespace {

// Sets (or unsets) an environment variable for one test and restores it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

struct LocalDataCase {
    const char* xdg_data_home;  // nullptr: unset
    const char* home;
    const char* expected;
};

class LocalAppData : public testing::TestWithParam<LocalDataCase> {};

}  // namespace

TEST_P(LocalAppData, FollowsXdgDataHomeThenHome) {
    const LocalDataCase& c = GetParam();
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg_data_home);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(platform::local_app_data_folder(), fs::path(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, LocalAppData,
                         testing::Values(LocalDataCase{"/data/xdg", "/home/player", "/data/xdg"},
                                         LocalDataCase{nullptr, "/home/player", "/home/player/.local/share"},
                                         LocalDataCase{"", "/home/player", "/home/player/.local/share"},
                                         // A relative XDG_DATA_HOME is ignored rather than taken against the current folder.
                                         LocalDataCase{"relative/data", "/home/player", "/home/player/.local/share"}));

TEST(LocalAppDataWithoutHome, FallsBackToTheAccountsHomeFolder) {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    const fs::path folder = platform::local_app_data_folder();
    // A session whose account has no home folder gets an empty path, never a relative one.
    if (!folder.empty()) {
        EXPECT_TRUE(folder.is_absolute()) << folder;
        EXPECT_EQ(folder.filename(), "share");
        EXPECT_EQ(folder.parent_path().filename(), ".local");
    }
}
