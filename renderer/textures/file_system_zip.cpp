#include "file_system_zip.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "mapped_file.h"

namespace Vexa {

namespace {

constexpr uint32_t LocalHeaderSignature = 0x04034B50;
constexpr uint32_t CentralHeaderSignature = 0x02014B50;
constexpr uint32_t EndRecordSignature = 0x06054B50;
constexpr uint32_t Zip64EndRecordSignature = 0x06064B50;
constexpr uint32_t Zip64LocatorSignature = 0x07064B50;
constexpr uint64_t LocalHeaderSize = 30;
constexpr uint64_t CentralHeaderSize = 46;
constexpr uint64_t EndRecordSize = 22;
constexpr uint64_t Zip64EndRecordSize = 56;
constexpr uint64_t Zip64LocatorSize = 20;
constexpr uint16_t Zip64ExtraId = 0x0001;

uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t read32(const uint8_t* p) { return static_cast<uint32_t>(read16(p)) | (static_cast<uint32_t>(read16(p + 2)) << 16); }
uint64_t read64(const uint8_t* p) { return static_cast<uint64_t>(read32(p)) | (static_cast<uint64_t>(read32(p + 4)) << 32); }

// [offset, offset + length) lies within a mapping of `size` bytes.
bool fits(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

struct Directory {
    uint64_t offset = 0;
    uint64_t size = 0;
    uint64_t count = 0;
};

// Finds the central directory through the end record (searched backwards past
// a comment of up to 64 KiB) and, when present, the zip64 end record.
bool findDirectory(const uint8_t* data, uint64_t size, Directory& directory) {
    if (size < EndRecordSize) return false;
    const uint64_t lowest = size - EndRecordSize > 0xFFFF ? size - EndRecordSize - 0xFFFF : 0;
    for (uint64_t at = size - EndRecordSize + 1; at-- > lowest;) {
        const uint8_t* end = data + at;
        if (read32(end) != EndRecordSignature) continue;
        if (at + EndRecordSize + read16(end + 20) != size) continue;  // the comment must reach the end
        directory.count = read16(end + 10);
        directory.size = read32(end + 12);
        directory.offset = read32(end + 16);
        if (at >= Zip64LocatorSize && read32(data + at - Zip64LocatorSize) == Zip64LocatorSignature) {
            const uint64_t recordOffset = read64(data + at - Zip64LocatorSize + 8);
            if (!fits(recordOffset, Zip64EndRecordSize, size)) return false;
            const uint8_t* record = data + recordOffset;
            if (read32(record) != Zip64EndRecordSignature) return false;
            directory.count = read64(record + 32);
            directory.size = read64(record + 40);
            directory.offset = read64(record + 48);
        }
        return fits(directory.offset, directory.size, size);
    }
    return false;
}

// Replaces the 32-bit fields saturated in a central-directory record by the
// values of its zip64 extra field, in the order the format gives them.
bool applyZip64Extra(const uint8_t* extra, uint64_t length, uint64_t& uncompressed, uint64_t& compressed, uint64_t& offset) {
    const bool wantUncompressed = uncompressed == 0xFFFFFFFF;
    const bool wantCompressed = compressed == 0xFFFFFFFF;
    const bool wantOffset = offset == 0xFFFFFFFF;
    if (!wantUncompressed && !wantCompressed && !wantOffset) return true;
    for (uint64_t at = 0; at + 4 <= length;) {
        const uint16_t id = read16(extra + at);
        const uint16_t fieldLength = read16(extra + at + 2);
        if (at + 4 + fieldLength > length) return false;
        if (id == Zip64ExtraId) {
            const uint8_t* field = extra + at + 4;
            uint64_t used = 0;
            const bool wanted[] = {wantUncompressed, wantCompressed, wantOffset};
            uint64_t* values[] = {&uncompressed, &compressed, &offset};
            for (int i = 0; i < 3; i++) {
                if (!wanted[i]) continue;
                if (used + 8 > fieldLength) return false;
                *values[i] = read64(field + used);
                used += 8;
            }
            return true;
        }
        at += 4 + fieldLength;
    }
    return false;
}

bool inflateRaw(const uint8_t* source, uint64_t sourceLength, uint8_t* destination, uint64_t destinationLength) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    int result = Z_OK;
    uint64_t sourceLeft = sourceLength;
    uint64_t destinationLeft = destinationLength;
    // zlib refuses a null output even when nothing is to be written, as for an
    // empty file read into an empty buffer.
    uint8_t nothing = 0;
    stream.next_in = const_cast<Bytef*>(source);
    stream.next_out = destination != nullptr ? destination : &nothing;
    // zlib counts in 32-bit units: feed both sides in slices.
    while (result == Z_OK) {
        if (stream.avail_in == 0) {
            stream.avail_in = static_cast<uInt>(std::min<uint64_t>(sourceLeft, UINT_MAX));
            sourceLeft -= stream.avail_in;
        }
        if (stream.avail_out == 0) {
            stream.avail_out = static_cast<uInt>(std::min<uint64_t>(destinationLeft, UINT_MAX));
            destinationLeft -= stream.avail_out;
        }
        result = inflate(&stream, Z_FINISH);
        if (result == Z_BUF_ERROR && ((stream.avail_in == 0 && sourceLeft > 0) || (stream.avail_out == 0 && destinationLeft > 0))) {
            result = Z_OK;
        }
    }
    const bool complete = result == Z_STREAM_END && stream.total_out == destinationLength;
    inflateEnd(&stream);
    return complete;
}

}  // namespace

struct FileSystemZip::State {
    EntryMap entries;
    std::shared_ptr<FileSystemZipIterator> endIterator;
    std::filesystem::path archivePath;
    MappedFile mappedFile;
    std::string basePrefix;
    bool opened = false;
};

FileSystemZip::FileSystemZip() : state(new State) {}

FileSystemZip::~FileSystemZip() { delete state; }

std::unique_ptr<FileSystemZip> FileSystemZip::create(const std::filesystem::path& archivePath, const std::string& archiveFolder) {
    std::unique_ptr<FileSystemZip> zip(new FileSystemZip);
    State& s = *zip->state;
    if (!s.mappedFile.open(archivePath)) return nullptr;
    const uint8_t* data = s.mappedFile.data();
    const uint64_t size = s.mappedFile.size();
    Directory directory;
    s.opened = findDirectory(data, size, directory);
    s.basePrefix = archiveFolder.empty() ? std::string() : archiveFolder + "/";
    s.archivePath = archivePath;
    uint64_t at = directory.offset;
    const uint64_t directoryEnd = directory.offset + directory.size;
    for (uint64_t index = 0; s.opened && index < directory.count; index++) {
        if (!fits(at, CentralHeaderSize, directoryEnd) || read32(data + at) != CentralHeaderSignature) {
            s.opened = false;
            break;
        }
        const uint8_t* header = data + at;
        const uint16_t method = read16(header + 10);
        const uint32_t crc = read32(header + 16);
        uint64_t compressed = read32(header + 20);
        uint64_t uncompressed = read32(header + 24);
        const uint16_t nameLength = read16(header + 28);
        const uint16_t extraLength = read16(header + 30);
        const uint16_t commentLength = read16(header + 32);
        const uint32_t externalAttributes = read32(header + 38);
        uint64_t localOffset = read32(header + 42);
        const uint64_t recordLength = CentralHeaderSize + nameLength + extraLength + commentLength;
        if (!fits(at, recordLength, directoryEnd) ||
            !applyZip64Extra(header + CentralHeaderSize + nameLength, extraLength, uncompressed, compressed, localOffset)) {
            s.opened = false;
            break;
        }
        at += recordLength;
        std::string name(reinterpret_cast<const char*>(header + CentralHeaderSize), nameLength);
        std::replace(name.begin(), name.end(), '\\', '/');
        const bool isFolder = (!name.empty() && name.back() == '/') || (externalAttributes & 0x10) != 0;
        if (isFolder) continue;
        if (!s.basePrefix.empty()) {
            if (name.compare(0, s.basePrefix.size(), s.basePrefix) != 0) continue;
            name.erase(0, s.basePrefix.size());
        }
        Compression compression;
        switch (method) {
            case 0: compression = Compression::Stored; break;
            case 8: compression = Compression::Deflate; break;
            case 93: compression = Compression::Zstd; break;
            default: continue;
        }
        Entry& entry = s.entries[name];
        entry.localHeaderOffset = localOffset;
        entry.compressedSize = compressed;
        entry.uncompressedSize = uncompressed;
        entry.crc32 = crc;
        entry.compression = compression;
    }
    s.endIterator = std::make_shared<FileSystemZipIterator>(s.entries.cend());
    if (!s.opened) return nullptr;
    return zip;
}

std::shared_ptr<FileSystemIteratorImplementation> FileSystemZip::begin() {
    return std::make_shared<FileSystemZipIterator>(state->entries.cbegin());
}

std::shared_ptr<FileSystemIteratorImplementation> FileSystemZip::end() { return state->endIterator; }

bool FileSystemZip::load(const std::string& path, uint8_t* destination, uint64_t destinationLength) const {
    const auto found = state->entries.find(path);
    if (found == state->entries.end()) return false;
    const Entry& entry = found->second;
    if (destinationLength < entry.uncompressedSize) return false;
    const uint8_t* data = state->mappedFile.data();
    const uint64_t size = state->mappedFile.size();
    if (!fits(entry.localHeaderOffset, LocalHeaderSize, size)) return false;
    const uint8_t* header = data + entry.localHeaderOffset;
    if (read32(header) != LocalHeaderSignature) return false;
    // The local header's own lengths: its extra field may differ from the
    // central directory's.
    const uint64_t dataOffset = entry.localHeaderOffset + LocalHeaderSize + read16(header + 26) + read16(header + 28);
    switch (entry.compression) {
        case Compression::Stored:
            if (!fits(dataOffset, entry.uncompressedSize, size)) return false;
            if (entry.uncompressedSize > 0) std::memcpy(destination, data + dataOffset, entry.uncompressedSize);
            return true;
        case Compression::Deflate:
            if (!fits(dataOffset, entry.compressedSize, size)) return false;
            return inflateRaw(data + dataOffset, entry.compressedSize, destination, entry.uncompressedSize);
        case Compression::Zstd: {
            if (!fits(dataOffset, entry.compressedSize, size)) return false;
            const size_t result = ZSTD_decompress(destination, entry.uncompressedSize, data + dataOffset, entry.compressedSize);
            return !ZSTD_isError(result) && result == entry.uncompressedSize;
        }
    }
    return false;
}

uint64_t FileSystemZip::getSize(const std::string& path) const {
    const auto found = state->entries.find(path);
    return found == state->entries.end() ? 0 : found->second.uncompressedSize;
}

bool FileSystemZip::exists(const std::string& path) const { return state->entries.count(path) != 0; }

std::string FileSystemZip::makeCanonical(const std::string& path) const { return path; }

}  // namespace Vexa
