#include "file_dialog.h"

#include <cstdio>
#include <mutex>

#include "utf8.h"

namespace Vexa {

std::atomic<bool> FileDialog::open_{false};

namespace {

std::mutex g_runner_mutex;
FileDialog::CommandRunner g_runner;

// zenity's filter form: "Name | *.a *.b".
std::string zenity_filter(const FileDialogFilter& filter) {
    std::string text = win32::convertWideToUtf8(filter.name) + " |";
    const std::string pattern = win32::convertWideToUtf8(filter.pattern);
    size_t begin = 0;
    while (begin <= pattern.size()) {
        size_t end = pattern.find(',', begin);
        if (end == std::string::npos) end = pattern.size();
        const std::string extension = pattern.substr(begin, end - begin);
        if (!extension.empty()) text += " *." + extension;
        begin = end + 1;
    }
    return text;
}

}  // namespace

FileDialogFilter::FileDialogFilter(const std::string& name, const std::string& pattern)
    : name(win32::convertUtf8ToWide(name)), pattern(win32::convertUtf8ToWide(pattern)) {}

void FileDialog::setCommandRunner(CommandRunner runner) {
    std::lock_guard lock(g_runner_mutex);
    g_runner = std::move(runner);
}

std::wstring FileDialog::show(std::vector<std::string> args, const std::vector<FileDialogFilter>& filters) {
    for (const FileDialogFilter& filter : filters) args.push_back("--file-filter=" + zenity_filter(filter));
    CommandRunner runner;
    {
        std::lock_guard lock(g_runner_mutex);
        runner = g_runner;
    }
    open_.store(true);
    const platform::CommandResult result = runner ? runner(args) : platform::run_and_capture(args);
    open_.store(false);
    if (!result.started) {
        std::fprintf(stderr, "[Error] File dialogs need the program zenity, which could not be run.\n");
        return {};
    }
    // Any status but 0 is a cancel (1) or a failure of the dialog itself.
    if (result.exit_status != 0) return {};
    std::string path = result.output;
    if (!path.empty() && path.back() == '\n') path.pop_back();
    try {
        return win32::convertUtf8ToWide(path);
    } catch (const win32::Utf8ConversionException&) {
        std::fprintf(stderr, "[Error] The file dialog returned a path that is not UTF-8.\n");
        return {};
    }
}

std::wstring FileDialog::openFileDialog(const std::vector<FileDialogFilter>& filters) {
    return show({"zenity", "--file-selection"}, filters);
}

std::wstring FileDialog::saveFileDialog(const std::vector<FileDialogFilter>& filters) {
    return show({"zenity", "--file-selection", "--save", "--confirm-overwrite"}, filters);
}

std::wstring FileDialog::openFolderDialog() { return show({"zenity", "--file-selection", "--directory"}, {}); }

}  // namespace Vexa
