// The ROM check hashes the whole image at every start and converts byte orders
// once per pick. Hashing is measured against XXH3 over the same 64 MiB in
// memory, and the conversions against a plain memcpy between two buffers.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "kestro/files.h"
#include "kestro/rom.h"
#include "velmoran_bench/goal.h"

#include <xxhash.h>
#if defined(__x86_64__)
// The library at its best: the widest vector unit, picked at run time.
#include <xxh_x86dispatch.h>
#endif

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

// The hash itself against XXH3 over the same bytes in memory.
void BM_HashImageInMemory(benchmark::State& state) {
    const auto& image = fixture().image;
    velmoran_bench::measure_against(
        state, 1.1, [&] { benchmark::DoNotOptimize(hash_rom_image(image)); },
        [&] { benchmark::DoNotOptimize(XXH3_64bits(image.data(), image.size())); }, 1);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kImageSize);
}
VELMORAN_GOAL_BENCHMARK(BM_HashImageInMemory)->Unit(benchmark::kMillisecond);

// The start-up check: the stored file hashed as it is read, against the same
// streaming done with plain read() calls into one 64 KiB buffer and XXH3's
// streaming state.
std::uint64_t posix_stream_hash(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    XXH3_state_t* hash = XXH3_createState();
    XXH3_64bits_reset(hash);
    static std::vector<char> buffer(std::size_t{64} << 10);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got <= 0) break;
        XXH3_64bits_update(hash, buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    const std::uint64_t digest = XXH3_64bits_digest(hash);
    XXH3_freeState(hash);
    return digest;
}

void BM_HashFile(benchmark::State& state) {
    const fs::path& file = fixture().file;
    velmoran_bench::measure_against(
        state, 1.2, [&] { benchmark::DoNotOptimize(hash_rom_file(file)); },
        [&] { benchmark::DoNotOptimize(posix_stream_hash(file)); }, 1);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kImageSize);
}
VELMORAN_GOAL_BENCHMARK(BM_HashFile)->Unit(benchmark::kMillisecond);

// A byte-order conversion in place against a memcpy of the same bytes from one
// buffer to another: both read and write every byte once.
void convert_against_memcpy(benchmark::State& state, RomByteOrder order) {
    auto& data = fixture().scratch;
    std::vector<std::uint8_t> copy(kImageSize);
    velmoran_bench::measure_against(
        state, 1.25,
        [&] {
            convert_rom_to_big_endian(data, order);
            benchmark::ClobberMemory();
        },
        [&] {
            std::memcpy(copy.data(), data.data(), kImageSize);
            benchmark::ClobberMemory();
        },
        1);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kImageSize);
}

void BM_ConvertByteSwapped(benchmark::State& state) { convert_against_memcpy(state, RomByteOrder::ByteSwapped); }
VELMORAN_GOAL_BENCHMARK(BM_ConvertByteSwapped)->Unit(benchmark::kMillisecond);

void BM_ConvertLittleEndian(benchmark::State& state) { convert_against_memcpy(state, RomByteOrder::LittleEndian); }
VELMORAN_GOAL_BENCHMARK(BM_ConvertLittleEndian)->Unit(benchmark::kMillisecond);

}  // namespace
