#pragma once
// The framebuffers the game has drawn into, keyed by RDRAM address: their
// records, the newest one behind an address range, the drawing bookkeeping,
// and the detection, once a frame, of framebuffers the CPU wrote into, which
// are then either painted into their render targets or forgotten.
//
// The interpreter and the workload side each own one manager; an instance has
// no lock of its own and is used under its owner's locking.
#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "framebuffer.h"
#include "framebuffer_operation.h"
#include "rdram.h"
#include "rdram_snapshot_buffer.h"
#include "texture_pool.h"

namespace Vexa {

class RenderTargetManager;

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
    // The record of `address`, made when missing. Its height is the largest
    // asked for in this frame while width and pixel size stay; a change of
    // either restarts it (and the rows loaded into its target) at `height`.
    Framebuffer& get(uint32_t address, uint8_t siz, uint32_t width, uint32_t height);
    Framebuffer* find(uint32_t address);
    // Of the records overlapping [start, end), the one drawn last, or null.
    Framebuffer* findNewestOverlapping(uint32_t start, uint32_t end);
    // Flags every record but `drawn` that overlaps [start, end) as overwritten.
    void markOverlapped(const Framebuffer& drawn, uint32_t start, uint32_t end);
    uint64_t nextModificationId() { return ++modificationCounter; }
    uint64_t currentFrame() const { return frameCounter; }
    // Per frame: heights and dither counts start again.
    void resetFrameState();
    // Per frame: pooled textures free again, reinterpretations forgotten, frame + 1.
    void resetFrameMaps();

    // Saves every record's drawn span of RDRAM under `version`.
    void storeRDRAMSnapshots(RDRAMSnapshotBuffer& snapshots, const RDRAM& rdram, uint32_t version) const;
    // Lists the records whose drawn span of RDRAM no longer hashes to their
    // stored hash, storing the new hash when asked to.
    void detectRDRAMChanges(const RDRAM& rdram, std::vector<Framebuffer*>& changed, bool storeHashes);
    // Takes the drawn span of every record drawn in this frame as the renderer's own.
    void updateRDRAMHashes(const RDRAM& rdram);
    // Uploads the listed records' RDRAM and decides for each: a WriteChanges
    // operation that paints the changes into its target, or (when discarding is
    // allowed and the CPU changed a quarter of the drawn extent) its address
    // appended to `eraseList`. `operations` is emptied first.
    void uploadRDRAM(CommandWorker* worker, Framebuffer* const* list, size_t count, TexturePool& pool,
                     const RDRAM& rdram, bool discardAllowed, std::vector<FramebufferOperation>& operations,
                     std::vector<uint32_t>& eraseList, bool usesHDR,
                     const ShaderLibrary* library = nullptr);
    // Prepares and records `operations` on the worker's open list at once,
    // against this manager's records and `targets` at `scale` (x, y, and two
    // more). Until the tile copies exist only the CPU's writes are painted:
    // each WriteChanges draws its uploaded texture of `pool` into the target
    // of the framebuffer's last use.
    void performOperations(CommandWorker* worker, TexturePool& pool, const ShaderLibrary* library,
                           const std::vector<FramebufferOperation>& operations, RenderTargetManager& targets,
                           const float scale[4], uint64_t frameCounter);
    // Removes and destroys those records; untracked addresses are skipped.
    void eraseFramebuffers(const std::vector<uint32_t>& addresses);

    // The span of RDRAM a record's drawn extent covers, cut at the end of
    // readable memory (the extent comes from the game's display lists).
    static size_t readableBytes(const RDRAM& rdram, uint32_t address, uint32_t length);
    // XXH3-64 of that span.
    static uint64_t hashDrawnBytes(const RDRAM& rdram, const Framebuffer& framebuffer);

    // Stand-ins for the TMEM-region bookkeeping and the tile copies made from
    // framebuffer memory, which the interpreter calls at loads and draws; they
    // only remember which TMEM words a framebuffer backs.
    bool computeLoadRegion(const Framebuffer& framebuffer, uint32_t start, uint32_t end, uint32_t lineWidth,
                           uint32_t rows, LoadRegion& region) const;
    void collectTileCopies(uint32_t framebufferAddress, uint32_t tmemWord, uint32_t wordCount, uint32_t wrapMask,
                           bool rgba32, bool overlap, std::vector<TileCopyRecord>* out);
    uint64_t acquireTileCopyId(uint32_t width, uint32_t height) {
        (void)width;
        (void)height;
        return ++tileCopyCounter;
    }
    TileCopyLookup findTileCopyForTile(uint32_t startWord, uint32_t endWord, uint32_t lineWidth, uint8_t siz,
                                       uint8_t fmt, uint16_t uls, bool tlut, uint8_t palette) const;
    void invalidateTMEMRange(uint32_t tmemWord, uint32_t wordCount, uint32_t wrapMask);
    void resetTMEMRegionUse() {}

    std::unordered_map<uint32_t, Framebuffer> framebuffers;
    std::unordered_map<uint64_t, uint64_t> reinterpretations;  // parameters hash -> destination tile copy
    // TMEM words whose texels a framebuffer backs: first word -> word count.
    std::map<uint32_t, uint32_t> tmemRegions;
    TexturePool texturePool;
    uint64_t frameCounter = 0;
    uint64_t modificationCounter = 0;
    uint64_t tileCopyCounter = 0;
};

} // namespace Vexa
