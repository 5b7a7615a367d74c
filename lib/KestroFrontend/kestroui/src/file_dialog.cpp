// Open-file dialogs. There is no native dialog library on this platform: the
// dialog is zenity's, run as a separate program found on PATH.
#include <cstdio>

#include "kestroui/program_config.h"
#include "platform/process.h"

namespace kestroui {

namespace {

// zenity prints the chosen files joined by this separator; a newline cannot
// be typed into a file name in the dialog, unlike zenity's default "|".
constexpr const char* kSeparator = "\n";

// Runs the dialog and splits its output into paths; false when none was
// chosen. `unavailable` tells whether the dialog could not be shown at all.
bool run_dialog(bool multiple, std::list<std::filesystem::path>& chosen, bool& unavailable) {
    unavailable = false;
    std::vector<std::string> args = {"zenity", "--file-selection"};
    if (multiple) {
        args.push_back("--multiple");
        args.push_back(std::string("--separator=") + kSeparator);
    }
    const platform::CommandResult result = platform::run_and_capture(args);
    if (!result.started) {
        std::fprintf(stderr, "[Error] File dialogs need the program zenity, which could not be run.\n");
        unavailable = true;
        return false;
    }
    // 1 is a cancel; any other status but 0 a failure of the dialog itself.
    if (result.exit_status != 0) return false;
    std::string output = result.output;
    if (!output.empty() && output.back() == '\n') output.pop_back();
    size_t begin = 0;
    while (begin <= output.size()) {
        size_t end = multiple ? output.find(kSeparator, begin) : std::string::npos;
        if (end == std::string::npos) end = output.size();
        if (end > begin) chosen.emplace_back(output.substr(begin, end - begin));
        begin = end + 1;
    }
    return !chosen.empty();
}

}  // namespace

void open_file_dialog(const std::function<void(bool, const std::filesystem::path&)>& callback,
                      const std::function<void()>& on_unavailable) {
    std::list<std::filesystem::path> chosen;
    bool unavailable = false;
    const bool ok = run_dialog(false, chosen, unavailable);
    if (unavailable && on_unavailable) on_unavailable();
    callback(ok, ok ? chosen.front() : std::filesystem::path());
}

void open_file_dialog_multiple(const std::function<void(bool, const std::list<std::filesystem::path>&)>& callback) {
    std::list<std::filesystem::path> chosen;
    bool unavailable = false;
    const bool ok = run_dialog(true, chosen, unavailable);
    if (!ok) chosen.clear();
    callback(ok, chosen);
}

}  // namespace kestroui
