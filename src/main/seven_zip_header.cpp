// The 7z header walk: the property ids and number encoding of 7-Zip's
// format description (7zFormat.txt), read only as far as the counts go.
#include "seven_zip_header.h"

#include <lzma.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace velmoran {

namespace {

enum Id : std::uint64_t {
    kEnd = 0x00,
    kHeader = 0x01,
    kArchiveProperties = 0x02,
    kAdditionalStreamsInfo = 0x03,
    kMainStreamsInfo = 0x04,
    kFilesInfo = 0x05,
    kPackInfo = 0x06,
    kUnPackInfo = 0x07,
    kSubStreamsInfo = 0x08,
    kSize = 0x09,
    kCrc = 0x0A,
    kFolder = 0x0B,
    kCodersUnPackSize = 0x0C,
    kNumUnPackStream = 0x0D,
    kEncodedHeader = 0x17,
};

constexpr std::size_t kSignatureHeaderSize = 32;
constexpr int kMaxHeaderNesting = 4;

// Bytes of one header, read front to back; any read past the end, or any
// count above the limit, marks the walk failed and reads zeros from then on.
class Cursor {
public:
    Cursor(std::span<const std::uint8_t> bytes, std::uint64_t limit) : bytes_(bytes), limit_(limit) {}

    bool ok() const { return ok_; }
    void fail() { ok_ = false; }
    std::size_t left() const { return ok_ ? bytes_.size() - at_ : 0; }

    std::uint8_t byte() {
        if (left() == 0) {
            fail();
            return 0;
        }
        return bytes_[at_++];
    }
    // 7z's NUMBER: the leading one bits of the first byte tell how many
    // little-endian bytes follow; its remaining bits are the top ones.
    std::uint64_t number() {
        const std::uint8_t first = byte();
        std::uint64_t value = 0;
        std::uint8_t mask = 0x80;
        for (int i = 0; i < 8; ++i, mask >>= 1) {
            if ((first & mask) == 0) return value | (std::uint64_t(first & (mask - 1)) << (8 * i));
            value |= std::uint64_t(byte()) << (8 * i);
        }
        return value;
    }
    // A number that says how many items follow.
    std::uint64_t count() {
        const std::uint64_t n = number();
        if (n > limit_) fail();
        return ok_ ? n : 0;
    }
    std::span<const std::uint8_t> take(std::uint64_t n) {
        if (n > left()) {
            fail();
            return {};
        }
        const std::span<const std::uint8_t> taken = bytes_.subspan(at_, std::size_t(n));
        at_ += std::size_t(n);
        return taken;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::uint64_t limit_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

struct Folder {
    std::vector<std::uint8_t> method;      // the first coder's id
    std::vector<std::uint8_t> properties;  // and its properties
    std::uint64_t out_streams = 0;
    std::uint64_t unpack_size = 0;  // of the last out stream
    bool crc_defined = false;
};

struct StreamsInfo {
    std::uint64_t pack_pos = 0;
    std::vector<std::uint64_t> pack_sizes;
    std::vector<Folder> folders;
};

// A bit field of n bits; the number of bits set.
std::uint64_t bits(Cursor& c, std::uint64_t n, std::vector<bool>* out = nullptr) {
    std::uint64_t set = 0;
    std::uint8_t current = 0;
    for (std::uint64_t i = 0; i < n && c.ok(); ++i) {
        if (i % 8 == 0) current = c.byte();
        const bool bit = (current & (0x80 >> (i % 8))) != 0;
        set += bit;
        if (out) out->push_back(bit);
    }
    return set;
}

void digests(Cursor& c, std::uint64_t n, std::vector<bool>* defined = nullptr) {
    std::uint64_t present = n;
    if (c.byte() == 0) {
        present = bits(c, n, defined);
    } else if (defined) {
        defined->assign(std::size_t(n), true);
    }
    c.take(4 * present);
}

void pack_info(Cursor& c, StreamsInfo& info) {
    info.pack_pos = c.number();
    const std::uint64_t n = c.count();
    for (std::uint64_t id = c.number(); c.ok() && id != kEnd; id = c.number()) {
        if (id == kSize) {
            for (std::uint64_t i = 0; i < n && c.ok(); ++i) info.pack_sizes.push_back(c.number());
        } else if (id == kCrc) {
            digests(c, n);
        } else {
            c.fail();
        }
    }
}

void folder(Cursor& c, Folder& f) {
    const std::uint64_t coders = c.count();
    std::uint64_t in_total = 0;
    for (std::uint64_t i = 0; i < coders && c.ok(); ++i) {
        const std::uint8_t flags = c.byte();
        const std::span<const std::uint8_t> id = c.take(flags & 0x0F);
        std::uint64_t in = 1, out = 1;
        if (flags & 0x10) {
            in = c.count();
            out = c.count();
        }
        std::span<const std::uint8_t> properties;
        if (flags & 0x20) properties = c.take(c.number());
        // Alternative methods are not part of the format any tool writes.
        if (flags & 0x80) c.fail();
        if (i == 0) {
            f.method.assign(id.begin(), id.end());
            f.properties.assign(properties.begin(), properties.end());
        }
        in_total += in;
        f.out_streams += out;
    }
    if (f.out_streams == 0 || in_total + 1 < f.out_streams) c.fail();
    const std::uint64_t bind_pairs = c.ok() ? f.out_streams - 1 : 0;
    for (std::uint64_t i = 0; i < bind_pairs && c.ok(); ++i) {
        c.number();  // in index
        c.number();  // out index
    }
    const std::uint64_t packed = c.ok() ? in_total - bind_pairs : 0;
    if (packed > 1)
        for (std::uint64_t i = 0; i < packed && c.ok(); ++i) c.number();
}

void coders_info(Cursor& c, StreamsInfo& info) {
    if (c.number() != kFolder) c.fail();
    const std::uint64_t n = c.count();
    if (c.byte() != 0) c.fail();  // folders kept elsewhere: no tool writes them
    info.folders.resize(std::size_t(n));
    for (Folder& f : info.folders) {
        if (!c.ok()) return;
        folder(c, f);
    }
    if (c.number() != kCodersUnPackSize) c.fail();
    for (Folder& f : info.folders)
        for (std::uint64_t i = 0; i < f.out_streams && c.ok(); ++i) f.unpack_size = c.number();
    for (std::uint64_t id = c.number(); c.ok() && id != kEnd; id = c.number()) {
        if (id != kCrc) {
            c.fail();
            break;
        }
        std::vector<bool> defined;
        digests(c, n, &defined);
        for (std::size_t i = 0; i < defined.size() && i < info.folders.size(); ++i) info.folders[i].crc_defined = defined[i];
    }
}

void substreams_info(Cursor& c, const StreamsInfo& info, std::uint64_t limit) {
    std::vector<std::uint64_t> streams(info.folders.size(), 1);
    std::uint64_t id = c.number();
    if (id == kNumUnPackStream) {
        std::uint64_t total = 0;
        for (std::uint64_t& n : streams) {
            n = c.count();
            total += n;
        }
        if (total > limit) c.fail();
        id = c.number();
    }
    if (id == kSize) {
        for (const std::uint64_t n : streams)
            for (std::uint64_t i = 1; i < n && c.ok(); ++i) c.number();
        id = c.number();
    }
    for (; c.ok() && id != kEnd; id = c.number()) {
        if (id != kCrc) {
            c.fail();
            break;
        }
        std::uint64_t unknown = 0;
        for (std::size_t i = 0; i < streams.size(); ++i)
            if (streams[i] != 1 || !info.folders[i].crc_defined) unknown += streams[i];
        digests(c, unknown);
    }
}

StreamsInfo streams_info(Cursor& c, std::uint64_t limit) {
    StreamsInfo info;
    for (std::uint64_t id = c.number(); c.ok() && id != kEnd; id = c.number()) {
        switch (id) {
        case kPackInfo: pack_info(c, info); break;
        case kUnPackInfo: coders_info(c, info); break;
        case kSubStreamsInfo: substreams_info(c, info, limit); break;
        default: c.fail(); break;
        }
    }
    return info;
}

void files_info(Cursor& c) {
    c.count();
    for (std::uint64_t type = c.number(); c.ok() && type != kEnd; type = c.number()) c.take(c.number());
}

void property_list(Cursor& c) {
    for (std::uint64_t type = c.number(); c.ok() && type != kEnd; type = c.number()) c.take(c.number());
}

bool plain_header(Cursor& c) {
    for (std::uint64_t id = c.number(); c.ok() && id != kEnd; id = c.number()) {
        switch (id) {
        case kArchiveProperties: property_list(c); break;
        case kAdditionalStreamsInfo:
        case kMainStreamsInfo: streams_info(c, c.left()); break;
        case kFilesInfo: files_info(c); break;
        default: c.fail(); break;
        }
    }
    return c.ok();
}

// The packed header's bytes unpacked by its first coder; false for a method
// that headers are not packed with, or data that does not unpack.
bool unpack(const Folder& f, std::span<const std::uint8_t> packed, std::vector<std::uint8_t>& out) {
    out.resize(std::size_t(f.unpack_size));
    static constexpr std::uint8_t kCopy[] = {0x00}, kLzma[] = {0x03, 0x01, 0x01}, kLzma2[] = {0x21};
    auto is = [&](std::span<const std::uint8_t> method) {
        return f.method.size() == method.size() && std::memcmp(f.method.data(), method.data(), method.size()) == 0;
    };
    if (is(kCopy)) {
        if (packed.size() < out.size()) return false;
        std::memcpy(out.data(), packed.data(), out.size());
        return true;
    }
    lzma_filter filters[2] = {{is(kLzma) ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA2, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (!is(kLzma) && !is(kLzma2)) return false;
    if (lzma_properties_decode(&filters[0], nullptr, f.properties.data(), f.properties.size()) != LZMA_OK) return false;
    lzma_stream stream = LZMA_STREAM_INIT;
    const lzma_ret started = lzma_raw_decoder(&stream, filters);
    free(filters[0].options);
    if (started != LZMA_OK) return false;
    stream.next_in = packed.data();
    stream.avail_in = packed.size();
    stream.next_out = out.data();
    stream.avail_out = out.size();
    lzma_ret r = LZMA_OK;
    while (r == LZMA_OK && stream.avail_out > 0 && stream.avail_in > 0) r = lzma_code(&stream, LZMA_RUN);
    const bool whole = stream.avail_out == 0 && (r == LZMA_OK || r == LZMA_STREAM_END);
    lzma_end(&stream);
    return whole;
}

bool header_is_bounded(std::span<const std::uint8_t> archive, std::span<const std::uint8_t> header, int nesting) {
    Cursor c(header, header.size());
    const std::uint64_t id = c.number();
    if (id == kHeader) return plain_header(c);
    if (id != kEncodedHeader || nesting >= kMaxHeaderNesting) return false;
    const StreamsInfo info = streams_info(c, c.left());
    if (!c.ok() || info.folders.empty() || info.pack_sizes.empty()) return false;
    const Folder& f = info.folders.front();
    if (f.unpack_size > kMaxSevenZipHeaderSize) return false;
    const std::uint64_t start = kSignatureHeaderSize + info.pack_pos;
    if (info.pack_pos > archive.size() || start > archive.size() || info.pack_sizes[0] > archive.size() - start)
        return false;
    std::vector<std::uint8_t> unpacked;
    if (!unpack(f, archive.subspan(std::size_t(start), std::size_t(info.pack_sizes[0])), unpacked)) return false;
    return header_is_bounded(archive, unpacked, nesting + 1);
}

std::uint64_t le64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

bool seven_zip_header_is_bounded(std::span<const std::uint8_t> data) {
    if (data.size() < kSignatureHeaderSize) return false;
    const std::uint64_t offset = le64(data.data() + 12);
    const std::uint64_t size = le64(data.data() + 20);
    const std::uint64_t room = data.size() - kSignatureHeaderSize;
    // An archive without entries has no header to read.
    if (size == 0) return true;
    if (offset > room || size > room - offset || size > kMaxSevenZipHeaderSize) return false;
    return header_is_bounded(data, data.subspan(kSignatureHeaderSize + std::size_t(offset), std::size_t(size)), 0);
}

}  // namespace velmoran
