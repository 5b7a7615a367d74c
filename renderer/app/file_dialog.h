#pragma once
// The developer windows' file dialogs. This platform has no native dialog
// library: the dialogs are zenity's, run as a separate program.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace Vexa {

struct FileDialogFilter {
    // Both texts are UTF-8; invalid text throws win32::Utf8ConversionException.
    FileDialogFilter(const std::string& name, const std::string& pattern);

    std::wstring name;     // what the dialog shows, e.g. "VTZ Files"
    std::wstring pattern;  // extensions without dots, comma-separated, e.g. "vtz" or "png,dds"
};

class FileDialog {
public:
    // Runs one dialog program to its end (arguments with the program first).
    using CommandRunner = std::function<platform::CommandResult(const std::vector<std::string>& args)>;

    // Nothing to start or end for a dialog program.
    static void initialize() {}
    static void finish() {}

    // The chosen path; empty when the dialog was cancelled or could not be shown.
    static std::wstring openFileDialog(const std::vector<FileDialogFilter>& filters);
    static std::wstring saveFileDialog(const std::vector<FileDialogFilter>& filters);
    static std::wstring openFolderDialog();

    // True while any dialog is shown.
    static bool isOpen() { return open_.load(); }

    // Replaces how the dialog program runs; an empty runner restores the real one.
    static void setCommandRunner(CommandRunner runner);

private:
    static std::wstring show(std::vector<std::string> args, const std::vector<FileDialogFilter>& filters);
    static std::atomic<bool> open_;
};

}  // namespace Vexa
