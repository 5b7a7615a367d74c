#include "rom_archives.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "seven_zip_header.h"

namespace velmoran {

namespace {

constexpr std::size_t kMaxEntrySize = 0x4000000;  // 64 MiB
constexpr std::size_t kMinRomSize = 64;
constexpr std::size_t kReadChunk = 0x40000;

constexpr std::uint8_t kZipSignature[] = {0x50, 0x4B, 0x03, 0x04};
constexpr std::uint8_t kSevenZipSignature[] = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};

// The first word of a ROM in big-endian, 16-bit swapped and little-endian order.
constexpr std::uint8_t kRomSignatures[3][4] = {
    {0x80, 0x37, 0x12, 0x40},
    {0x37, 0x80, 0x40, 0x12},
    {0x40, 0x12, 0x37, 0x80},
};

enum class ArchiveKind { Zip, SevenZip };

bool starts_with(std::span<const std::uint8_t> data, const std::uint8_t* prefix, std::size_t n) {
    return data.size() >= n && std::memcmp(data.data(), prefix, n) == 0;
}

bool starts_like_rom(const std::uint8_t* data) {
    return std::any_of(std::begin(kRomSignatures), std::end(kRomSignatures),
                       [&](const std::uint8_t(&sig)[4]) { return std::memcmp(data, sig, 4) == 0; });
}

bool looks_like_rom(const std::vector<std::uint8_t>& data) {
    return data.size() >= kMinRomSize && starts_like_rom(data.data());
}

enum class ReadResult { Ok, NotARom, TooLarge, OverBudget, Error };

// What one archive may cost in inflated bytes, skipped entries included, and
// how many entries are looked at: a few times the largest ROM, so that an
// archive of huge junk entries ends the search in a moment.
struct Budget {
    std::uint64_t bytes_left = 4 * std::uint64_t{kMaxEntrySize};
    std::size_t entries_left = 0x10000;
};

// Reads the current entry's data, never more than the size limit, whatever
// the entry claims about its own size. Stops as soon as the first bytes show
// the entry is no ROM.
ReadResult read_entry(archive* a, std::size_t expected, Budget& budget, std::vector<std::uint8_t>* out) {
    out->clear();
    out->reserve(std::min(expected, kReadChunk));
    std::size_t used = 0;
    for (;;) {
        const std::size_t room = std::min(kReadChunk, kMaxEntrySize + 1 - used);
        out->resize(used + room);
        const la_ssize_t n = archive_read_data(a, out->data() + used, room);
        if (n < 0) return ReadResult::Error;
        if (n == 0) break;
        const bool had_signature_bytes = used >= 4;
        used += static_cast<std::size_t>(n);
        ReadResult stop = ReadResult::Ok;
        if (static_cast<std::uint64_t>(n) > budget.bytes_left) {
            stop = ReadResult::OverBudget;
        } else {
            budget.bytes_left -= static_cast<std::uint64_t>(n);
            if (!had_signature_bytes && used >= 4 && !starts_like_rom(out->data())) stop = ReadResult::NotARom;
            else if (used > kMaxEntrySize) stop = ReadResult::TooLarge;
        }
        if (stop != ReadResult::Ok) {
            out->resize(used);  // what was read, for the caller's accounting
            return stop;
        }
    }
    out->resize(used);
    return ReadResult::Ok;
}

void report_budget_end(const Budget& budget) {
    std::fprintf(stderr, "Stopped looking for a ROM in the archive: %s. A ROM further in is not found; unpack it first.\n",
                 budget.entries_left == 0 ? "it holds too many entries" : "it inflates to too many bytes");
}

std::vector<std::uint8_t> first_rom_in(std::span<const std::uint8_t> data, ArchiveKind kind) {
    std::vector<std::uint8_t> result;
    archive* a = archive_read_new();
    if (!a) return result;
    if (kind == ArchiveKind::Zip) archive_read_support_format_zip_seekable(a);
    else archive_read_support_format_7zip(a);

    if (archive_read_open_memory(a, data.data(), data.size()) != ARCHIVE_OK) {
        archive_read_free(a);
        return result;
    }

    Budget budget;
    std::vector<std::uint8_t> entry_data;
    archive_entry* entry = nullptr;
    while (archive_read_next_header(a, &entry) >= ARCHIVE_WARN) {
        if (budget.entries_left == 0) {
            report_budget_end(budget);
            break;
        }
        --budget.entries_left;
        if (archive_entry_filetype(entry) != AE_IFREG) continue;
        // Checked before anything is extracted; the read below keeps to the
        // limit as well, for entries that do not tell their size.
        std::size_t expected = 0;
        if (archive_entry_size_is_set(entry)) {
            const la_int64_t size = archive_entry_size(entry);
            if (size < 0 || static_cast<std::uint64_t>(size) > kMaxEntrySize) continue;
            expected = static_cast<std::size_t>(size);
        }
        const ReadResult r = read_entry(a, expected, budget, &entry_data);
        if (r == ReadResult::Error) {
            // A damaged zip entry does not spoil the others; in a 7z the
            // entries share compressed blocks, so the walk ends.
            if (kind == ArchiveKind::SevenZip) break;
            continue;
        }
        if (kind == ArchiveKind::SevenZip && r != ReadResult::Ok && r != ReadResult::OverBudget) {
            // Moving past the rest of a 7z entry inflates it all the same.
            const std::uint64_t rest = expected > entry_data.size() ? expected - entry_data.size() : 0;
            budget.bytes_left -= std::min(rest, budget.bytes_left);
        }
        if (r == ReadResult::OverBudget) {
            report_budget_end(budget);
            break;
        }
        if (r != ReadResult::Ok || !looks_like_rom(entry_data)) continue;
        result = std::move(entry_data);
        break;
    }
    archive_read_free(a);
    return result;
}

}  // namespace

std::vector<std::uint8_t> load_rom_from_archive(std::span<const std::uint8_t> data) {
    if (data.size() < 4) return {};
    if (starts_with(data, kZipSignature, sizeof kZipSignature)) return first_rom_in(data, ArchiveKind::Zip);
    if (starts_with(data, kSevenZipSignature, sizeof kSevenZipSignature)) {
        // The library sizes its tables by the header's counts before reading
        // them: a few crafted bytes could make it ask for gigabytes.
        if (!seven_zip_header_is_bounded(data)) {
            std::fprintf(stderr, "The 7z archive's header is damaged or declares more than it holds; it is not read.\n");
            return {};
        }
        return first_rom_in(data, ArchiveKind::SevenZip);
    }
    return {};
}

}  // namespace velmoran
