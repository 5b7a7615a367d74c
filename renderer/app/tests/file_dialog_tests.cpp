// The dialogs run a stand-in "zenity" that a test puts first on PATH: it records
// its arguments and answers as the test asks.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "file_dialog.h"
#include "utf8.h"
#include "velmoran_test/files.h"

namespace Vexa {
namespace {

namespace fs = std::filesystem;

class FileDialogTest : public testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        oldPath_ = path != nullptr ? path : "";
        bin_ = folder_.path() / "bin";
        fs::create_directories(bin_);
        setenv("PATH", bin_.c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        FileDialog::setCommandRunner({});
    }

    // A zenity that writes its arguments (one a line) next to itself, prints
    // `output` and exits with `status`.
    void install_zenity(const std::string& output, int status) {
        const fs::path script = bin_ / "zenity";
        std::ofstream out(script);
        out << "#!/bin/sh\n"
            << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (folder_.path() / "args").string() << "'\n"
            << "printf '%s' '" << output << "'\n"
            << "exit " << status << "\n";
        out.close();
        fs::permissions(script, fs::perms::owner_all);
    }

    std::string arguments() const { return velmoran_test::read_file(folder_.path() / "args"); }

    velmoran_test::TempFolder folder_{"vexa-file-dialog"};
    fs::path bin_;
    std::string oldPath_;
};

TEST_F(FileDialogTest, ConfirmedPathIsTheResult) {
    install_zenity("/home/player/packs/caf\xc3\xa9 pack.vtz\n", 0);
    const std::wstring path = FileDialog::openFileDialog({FileDialogFilter("VTZ Files", "vtz")});
    EXPECT_EQ(path, L"/home/player/packs/caf\u00e9 pack.vtz");
    EXPECT_FALSE(FileDialog::isOpen());
}

TEST_F(FileDialogTest, ArgumentsOfEachDialog) {
    install_zenity("/x\n", 0);
    struct Case {
        std::function<std::wstring()> show;
        std::string arguments;
    } cases[] = {
        {[] {
             return FileDialog::openFileDialog(
                 {FileDialogFilter("VTZ Files", "vtz"), FileDialogFilter("Images", "png,dds")});
         },
         "--file-selection\n--file-filter=VTZ Files | *.vtz\n--file-filter=Images | *.png *.dds\n"},
        {[] { return FileDialog::saveFileDialog({FileDialogFilter("JSON Files", "json")}); },
         "--file-selection\n--save\n--confirm-overwrite\n--file-filter=JSON Files | *.json\n"},
        {[] { return FileDialog::openFolderDialog(); }, "--file-selection\n--directory\n"},
        {[] { return FileDialog::openFileDialog({}); }, "--file-selection\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.show(), L"/x");
        EXPECT_EQ(arguments(), c.arguments);
        EXPECT_FALSE(FileDialog::isOpen());
    }
}

TEST_F(FileDialogTest, CancelGivesAnEmptyPath) {
    install_zenity("", 1);
    EXPECT_EQ(FileDialog::openFolderDialog(), L"");
    EXPECT_FALSE(FileDialog::isOpen());
    // A dialog that failed in itself is no choice either, whatever it printed.
    install_zenity("/half/a/path", 5);
    EXPECT_EQ(FileDialog::saveFileDialog({}), L"");
}

TEST_F(FileDialogTest, MissingToolGivesAnEmptyPathAndOneLine) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(FileDialog::openFileDialog({}), L"");
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("zenity"), std::string::npos) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
    EXPECT_FALSE(FileDialog::isOpen());
}

TEST_F(FileDialogTest, FlagIsSetOnlyWhileTheDialogRuns) {
    bool openInside = false;
    FileDialog::setCommandRunner([&](const std::vector<std::string>& args) {
        openInside = FileDialog::isOpen();
        platform::CommandResult result;
        result.started = true;
        result.exit_status = 0;
        result.output = "/picked\n";
        return result;
    });
    EXPECT_FALSE(FileDialog::isOpen());
    EXPECT_EQ(FileDialog::openFileDialog({}), L"/picked");
    EXPECT_TRUE(openInside);
    EXPECT_FALSE(FileDialog::isOpen());
}

TEST(FileDialogFilter, HoldsBothTextsAsWideStrings) {
    const FileDialogFilter filter("VTZ Files", "vtz");
    EXPECT_EQ(filter.name, L"VTZ Files");
    EXPECT_EQ(filter.pattern, L"vtz");
    EXPECT_THROW(FileDialogFilter("bad \xff", "vtz"), win32::Utf8ConversionException);
}

}  // namespace
}  // namespace Vexa
