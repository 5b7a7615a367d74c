// A streamed texture is read from its pack while the game runs: reading a zip
// entry should go at least 0.9 times as fast as the standard tools decode the
// same data (`unzip -p` for deflate, `zstd -dc` for Zstandard), each writing to
// /dev/null. Ratio goal: 1 / 0.9 of the tools' time.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file_system_zip.h"
#include "velmoran_bench/goal.h"

namespace {

namespace fs = std::filesystem;
constexpr size_t kEntryBytes = 64u << 20;
constexpr double kGoal = 1.0 / 0.9;

std::vector<uint8_t> imageLikeBytes() {
    std::vector<uint8_t> bytes(kEntryBytes);
    uint32_t state = 99;
    for (size_t i = 0; i < bytes.size(); i++) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<uint8_t>((i / 4 % 256) + ((state >> 24) & 7));
    }
    return bytes;
}

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A one-entry archive around a Zstandard frame (method 93); no packaged tool
// writes these.
std::vector<uint8_t> zipAroundZstd(const std::string& name, const std::vector<uint8_t>& frame, uint32_t size) {
    std::vector<uint8_t> out;
    const uint32_t header[] = {0x04034B50, 20, 0, 93, 0, 0, 0};
    const int widths[] = {4, 2, 2, 2, 4, 4, 0};
    for (int i = 0; i < 6; i++) put(out, header[i], widths[i]);
    put(out, static_cast<uint32_t>(frame.size()), 4);
    put(out, size, 4);
    put(out, static_cast<uint32_t>(name.size()), 2);
    put(out, 0, 2);
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), frame.begin(), frame.end());
    const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
    put(out, 0x02014B50, 4);
    put(out, 20, 2);
    put(out, 20, 2);
    put(out, 0, 2);
    put(out, 93, 2);
    put(out, 0, 4);
    put(out, 0, 4);
    put(out, static_cast<uint32_t>(frame.size()), 4);
    put(out, size, 4);
    put(out, static_cast<uint32_t>(name.size()), 2);
    for (int i = 0; i < 4; i++) put(out, 0, 2);
    put(out, 0, 4);
    put(out, 0, 4);
    out.insert(out.end(), name.begin(), name.end());
    const uint32_t directorySize = static_cast<uint32_t>(out.size()) - directoryOffset;
    put(out, 0x06054B50, 4);
    put(out, 0, 4);
    put(out, 1, 2);
    put(out, 1, 2);
    put(out, directorySize, 4);
    put(out, directoryOffset, 4);
    put(out, 0, 2);
    return out;
}

class Scratch {
public:
    Scratch() {
        std::string templ = (fs::temp_directory_path() / "file-system-bench-XXXXXX").string();
        path = mkdtemp(templ.data());
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

void run(benchmark::State& state, const std::string& archive, const std::string& reference) {
    auto zip = Vexa::FileSystemZip::create(archive, "");
    if (!zip) {
        state.SkipWithError("the archive could not be opened");
        return;
    }
    std::vector<uint8_t> destination(zip->getSize("image.bin"));
    bool ok = true;
    velmoran_bench::measure_against(
        state, kGoal, [&] { ok = zip->load("image.bin", destination.data(), destination.size()) && ok; },
        [&] { ok = std::system(reference.c_str()) == 0 && ok; }, 1);
    if (!ok) state.SkipWithError("a read failed");
}

void LoadDeflateEntry64MiB(benchmark::State& state) {
    Scratch scratch;
    writeBytes(scratch.path / "image.bin", imageLikeBytes());
    const std::string dir = scratch.path.string();
    if (std::system(("cd '" + dir + "' && zip -q pack.zip image.bin").c_str()) != 0) {
        state.SkipWithError("zip is not installed (scripts/setup.sh installs it)");
        return;
    }
    run(state, dir + "/pack.zip", "unzip -p '" + dir + "/pack.zip' image.bin > /dev/null");
}
VELMORAN_GOAL_BENCHMARK(LoadDeflateEntry64MiB)->Iterations(5);

void LoadZstdEntry64MiB(benchmark::State& state) {
    Scratch scratch;
    writeBytes(scratch.path / "image.bin", imageLikeBytes());
    const std::string dir = scratch.path.string();
    if (std::system(("zstd -q -f '" + dir + "/image.bin' -o '" + dir + "/image.zst'").c_str()) != 0) {
        state.SkipWithError("zstd is not installed (scripts/setup.sh installs it)");
        return;
    }
    writeBytes(scratch.path / "pack.vtz", zipAroundZstd("image.bin", readBytes(scratch.path / "image.zst"), kEntryBytes));
    run(state, dir + "/pack.vtz", "zstd -q -dc '" + dir + "/image.zst' > /dev/null");
}
VELMORAN_GOAL_BENCHMARK(LoadZstdEntry64MiB)->Iterations(5);

}  // namespace
