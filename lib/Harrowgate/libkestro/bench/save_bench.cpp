// The save writer's flush of a 2 KiB EEPROM image (the 16-Kbit type) to its
// file, against the same backup-keeping replace done with plain POSIX calls:
// write and fsync a temporary file, copy the old file to the backup and fsync
// it, rename the temporary file over the old one and fsync the folder. Three
// fsyncs dominate both; the ratio shows what the file layer adds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kestro/saves.h"
#include "velmoran_bench/goal.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kEepromBytes = 2048;

struct Folder {
    fs::path path;
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "velmoran_save_bench.XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

bool write_synced(const std::string& path, const std::uint8_t* data, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool ok = ::write(fd, data, size) == static_cast<ssize_t>(size) && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool posix_replace(const fs::path& path, const std::uint8_t* data, std::size_t size) {
    const std::string target = path.string();
    if (!write_synced(target + ".temp", data, size)) return false;
    std::uint8_t old[kEepromBytes];
    const int in = ::open(target.c_str(), O_RDONLY);
    if (in >= 0) {
        const ssize_t got = ::read(in, old, sizeof old);
        ::close(in);
        if (got < 0 || !write_synced(target + ".bak", old, static_cast<std::size_t>(got))) return false;
    }
    if (std::rename((target + ".temp").c_str(), target.c_str()) != 0) return false;
    const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (dir < 0) return false;
    const bool ok = ::fsync(dir) == 0;
    ::close(dir);
    return ok;
}

void BM_SaveWriterFlushEeprom(benchmark::State& state) {
    Folder folder;
    std::array<std::uint8_t, kEepromBytes> image{};
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7);
    const fs::path save = folder.path / "game.bin";
    const fs::path reference = folder.path / "reference.bin";
    bool ok = true;
    velmoran_bench::measure_against(
        state, 1.25, [&] { ok = kestro::write_save_file(save, image) && ok; },
        [&] { ok = posix_replace(reference, image.data(), image.size()) && ok; }, 4);
    if (!ok) state.SkipWithError("a save write failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4 * kEepromBytes);
}
VELMORAN_GOAL_BENCHMARK(BM_SaveWriterFlushEeprom)->Unit(benchmark::kMicrosecond);

}  // namespace
