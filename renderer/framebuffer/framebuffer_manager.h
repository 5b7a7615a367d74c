#pragma once
// The framebuffers of a game frame, keyed by RDRAM address, as far as the
// display-list interpreter asks about them: which images exist and changed,
// which were written by which draws, and which texture loads read them.
// The methods are virtual so that the frame processing's manager and tests can
// take over; this one keeps records only and makes no GPU copies.
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "framebuffer_operation.h"

namespace Vexa {

struct Framebuffer {
    uint32_t address = 0;
    uint8_t siz = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t format = 0;
    // The three change flags the interpreter reads when a pair closes.
    bool isNew = true;
    bool resized = false;
    bool overwritten = false;
    uint64_t maxWrittenBytes = 0;
    uint64_t bytesNotWritten = 0;
    uint64_t modificationId = 0;
    uint32_t drawCounts[4] = {};
    // Tile copies made from this framebuffer: region hash -> id, valid for the
    // modification id they were made at.
    std::unordered_map<uint64_t, uint64_t> tileCopies;
    uint64_t tileCopiesModificationId = 0;

    // Bytes of one row and of the whole image as tracked.
    uint32_t rowBytes() const { return (width << siz) >> 1; }
    uint64_t byteSize() const { return uint64_t{rowBytes()} * height; }
    bool contains(uint32_t start, uint32_t end) const {
        return start >= address && uint64_t{end} <= uint64_t{address} + byteSize();
    }
    void clearFrameState() { isNew = resized = overwritten = false; }
};

// Where a texture load falls inside a framebuffer, in pixels.
struct LoadRegion {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    uint32_t address = 0;
    uint8_t siz = 0;
    uint8_t format = 0;
};

// A load's part that a tile copy stands in for.
struct TileCopyRecord {
    uint32_t tmemWord = 0;
    uint32_t wordCount = 0;
    LoadRegion region;
    uint64_t id = 0;
};

struct TileCopyLookup {
    uint64_t id = 0;  // 0: none
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t siz = 0;
    uint8_t fmt = 0;
    bool reinterpret = false;
    bool overlap = false;  // a framebuffer-backed TMEM region overlaps the range
};

class FramebufferManager {
public:
    virtual ~FramebufferManager() = default;

    // The framebuffer at `address`, created on first use; it keeps the largest
    // height while its width and pixel size stay (a change is a resize).
    virtual Framebuffer& get(uint32_t address, uint8_t siz, uint32_t width, uint32_t height);
    virtual Framebuffer* find(uint32_t address);
    virtual uint64_t nextModificationId() { return ++modificationCounter_; }
    // Of the framebuffers holding [start, end), the one modified last.
    virtual Framebuffer* findNewestContaining(uint32_t start, uint32_t end);
    virtual bool computeLoadRegion(const Framebuffer& framebuffer, uint32_t start, uint32_t end, uint32_t lineWidth,
                                   uint32_t rows, LoadRegion& region);
    virtual void collectTileCopies(uint32_t framebufferAddress, uint32_t tmemWord, uint32_t wordCount,
                                   uint32_t wrapMask, bool rgba32, bool overlap, std::vector<TileCopyRecord>* out);
    virtual uint64_t acquireTileCopyId(uint32_t width, uint32_t height) {
        (void)width;
        (void)height;
        return ++tileCopyCounter_;
    }
    virtual TileCopyLookup findTileCopy(uint32_t startWord, uint32_t endWord, uint32_t lineWidth, uint8_t siz,
                                        uint8_t fmt, uint16_t uls, bool tlut, uint8_t palette);
    virtual void invalidateTMEMRange(uint32_t tmemWord, uint32_t wordCount, uint32_t wrapMask);
    virtual void resetTMEMRegionUse() {}
    // RDRAM images the CPU changed between display lists.
    virtual void storeRDRAMSnapshots(const uint8_t* rdram, uint32_t pairIndex) {
        (void)rdram;
        (void)pairIndex;
    }
    virtual void detectRDRAMChanges(const uint8_t* rdram, std::vector<Framebuffer*>& changed) {
        (void)rdram;
        (void)changed;
    }
    virtual void uploadRDRAM(const std::vector<Framebuffer*>& framebuffers, const uint8_t* rdram,
                             std::vector<FramebufferOperation>& operations, std::vector<uint32_t>& discards);
    virtual void eraseFramebuffers(const std::vector<uint32_t>& addresses);

    const std::map<uint32_t, std::unique_ptr<Framebuffer>>& framebuffers() const { return framebuffers_; }

private:
    std::map<uint32_t, std::unique_ptr<Framebuffer>> framebuffers_;
    uint64_t modificationCounter_ = 0;
    uint64_t tileCopyCounter_ = 0;
    // TMEM words whose texels a framebuffer backs: first word -> word count.
    std::map<uint32_t, uint32_t> backedRegions_;
};

} // namespace Vexa
