#include "file_system_directory.h"

#include <algorithm>
#include <fstream>

#include "platform/files.h"

namespace Vexa {

namespace fs = std::filesystem;

namespace {

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringAsciiCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

// Packs are often made on systems that ignore letter case, so a database may
// name "Textures/A.PNG" for the file "textures/a.png". When the path does not
// exist as written, each missing component is looked up in its folder ignoring
// ASCII case (the first such name in byte order wins, so the choice is stable).
fs::path matchIgnoringCase(const fs::path& base, const fs::path& relative) {
    fs::path current = base;
    for (const fs::path& component : relative) {
        fs::path exact = current / component;
        std::error_code ec;
        if (fs::exists(fs::symlink_status(exact, ec)) || component == "." || component == "..") {
            current = std::move(exact);
            continue;
        }
        const std::string wanted = component.string();
        std::string best;
        for (fs::directory_iterator it(current, ec), last; !ec && it != last; it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (equalIgnoringAsciiCase(name, wanted) && (best.empty() || name < best)) best = std::move(name);
        }
        if (best.empty()) return base / relative;  // absent either way
        current /= best;
    }
    return current;
}

}  // namespace

FileSystemDirectoryIterator::FileSystemDirectoryIterator(const fs::path& basePath) : walk(basePath), basePath(basePath) {
    skipToRegularFile();
}

void FileSystemDirectoryIterator::skipToRegularFile() {
    const fs::recursive_directory_iterator finished;
    while (walk != finished && !walk->is_regular_file()) ++walk;
}

const std::string& FileSystemDirectoryIterator::dereference() {
    if (!currentPathValid) {
        // The walk's paths are built under basePath, so the relative form is exact
        // without resolving links.
        currentPath = platform::path_to_utf8(walk->path().lexically_relative(basePath));
        currentPathValid = true;
    }
    return currentPath;
}

void FileSystemDirectoryIterator::increment() {
    currentPathValid = false;
    ++walk;
    skipToRegularFile();
}

bool FileSystemDirectoryIterator::equals(const FileSystemIteratorImplementation& other) const {
    return walk == static_cast<const FileSystemDirectoryIterator&>(other).walk;
}

FileSystemDirectory::FileSystemDirectory(const fs::path& basePath)
    : basePath(basePath), endIterator(std::make_shared<FileSystemDirectoryIterator>()) {}

std::shared_ptr<FileSystemIteratorImplementation> FileSystemDirectory::begin() {
    return std::make_shared<FileSystemDirectoryIterator>(basePath);
}

std::shared_ptr<FileSystemIteratorImplementation> FileSystemDirectory::end() { return endIterator; }

std::optional<fs::path> FileSystemDirectory::resolve(const std::string& path) const {
    std::string text = path;
    std::replace(text.begin(), text.end(), '\\', '/');
    const fs::path relative = platform::utf8_to_path(text).lexically_normal();
    if (relative.has_root_name() || relative.has_root_directory()) return std::nullopt;
    if (!relative.empty() && *relative.begin() == "..") return std::nullopt;
    std::error_code ec;
    fs::path joined = basePath / relative;
    if (fs::exists(fs::symlink_status(joined, ec))) return joined;
    return matchIgnoringCase(basePath, relative);
}

bool FileSystemDirectory::load(const std::string& path, uint8_t* destination, uint64_t destinationLength) const {
    const std::optional<fs::path> file = resolve(path);
    std::error_code ec;
    if (!file || fs::is_directory(*file, ec)) return false;  // a folder opens but cannot be read
    std::ifstream in(*file, std::ios::binary);
    if (!in.is_open()) return false;
    in.read(reinterpret_cast<char*>(destination), static_cast<std::streamsize>(destinationLength));
    return !in.bad();
}

uint64_t FileSystemDirectory::getSize(const std::string& path) const {
    const std::optional<fs::path> file = resolve(path);
    if (!file) return 0;
    std::error_code ec;
    const uintmax_t size = fs::file_size(*file, ec);
    return ec ? 0 : static_cast<uint64_t>(size);
}

bool FileSystemDirectory::exists(const std::string& path) const {
    if (path.empty()) return false;
    const std::optional<fs::path> file = resolve(path);
    return file && fs::exists(*file);
}

std::string FileSystemDirectory::makeCanonical(const std::string& path) const {
    const std::optional<fs::path> file = resolve(path);
    if (!file) return {};
    std::error_code ec;
    const fs::path canonical = fs::canonical(*file, ec);
    if (ec) return {};
    const fs::path base = fs::canonical(basePath, ec);
    if (ec) return {};
    const fs::path relative = canonical.lexically_relative(base);
    if (relative.empty() || *relative.begin() == ".." || relative == ".") return {};
    return platform::path_to_utf8(relative);
}

}  // namespace Vexa
