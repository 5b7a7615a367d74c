// The ROM check hashes the whole image at every start and converts byte orders
// once per pick. Hashing is measured against the reference tool `xxhsum -H3`
// on the same 64 MiB file, and the conversions against a plain memcpy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "kestro/files.h"
#include "kestro/rom.h"

using namespace kestro;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kImageSize = std::size_t{64} << 20;

struct Fixture {
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> scratch;
    fs::path file;

    Fixture() : image(kImageSize), scratch(kImageSize) {
        std::mt19937_64 rng(1);
        for (std::size_t i = 0; i < kImageSize; i += 8) {
            const std::uint64_t v = rng();
            std::memcpy(image.data() + i, &v, 8);
        }
        file = fs::temp_directory_path() / "velmoran_rom_bench.z64";
        write_file_replacing(file, image);
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove(file, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_HashImageInMemory(benchmark::State& state) {
    const auto& image = fixture().image;
    for (auto _ : state) benchmark::DoNotOptimize(hash_rom_image(image));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kImageSize);
}
BENCHMARK(BM_HashImageInMemory)->Unit(benchmark::kMillisecond);

// The start-up check: the stored file hashed as it is read.
void BM_HashFile(benchmark::State& state) {
    const fs::path& file = fixture().file;
    for (auto _ : state) benchmark::DoNotOptimize(hash_rom_file(file));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kImageSize);
}
BENCHMARK(BM_HashFile)->Unit(benchmark::kMillisecond);

// The boot: the stored file read whole into a new image, then hashed.
void BM_ReadAndHashFile(benchmark::State& state) {
    const fs::path& file = fixture().file;
    for (auto _ : state) benchmark::DoNotOptimize(hash_rom_image(read_file_bytes(file)));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kImageSize);
}
BENCHMARK(BM_ReadAndHashFile)->Unit(benchmark::kMillisecond);

// The reference: the xxhsum process on the same file, start-up included.
void BM_XxhsumFile(benchmark::State& state) {
    const std::string command = "xxhsum -H3 '" + fixture().file.string() + "' 2>/dev/null";
    for (auto _ : state) {
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) {
            state.SkipWithError("cannot run xxhsum");
            return;
        }
        char line[512];
        while (std::fgets(line, sizeof line, pipe)) benchmark::DoNotOptimize(line);
        if (::pclose(pipe) != 0) {
            state.SkipWithError("xxhsum failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kImageSize);
}
BENCHMARK(BM_XxhsumFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertByteSwapped(benchmark::State& state) {
    auto& data = fixture().scratch;
    for (auto _ : state) {
        convert_rom_to_big_endian(data, RomByteOrder::ByteSwapped);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kImageSize);
}
BENCHMARK(BM_ConvertByteSwapped)->Unit(benchmark::kMillisecond);

void BM_ConvertLittleEndian(benchmark::State& state) {
    auto& data = fixture().scratch;
    for (auto _ : state) {
        convert_rom_to_big_endian(data, RomByteOrder::LittleEndian);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kImageSize);
}
BENCHMARK(BM_ConvertLittleEndian)->Unit(benchmark::kMillisecond);

void BM_MemcpySameSize(benchmark::State& state) {
    const auto& src = fixture().image;
    auto& dst = fixture().scratch;
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kImageSize);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kImageSize);
}
BENCHMARK(BM_MemcpySameSize)->Unit(benchmark::kMillisecond);

} // namespace
