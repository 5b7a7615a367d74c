#pragma once
// The framebuffers the game has drawn into, keyed by RDRAM address: their
// records, the newest one behind an address range, the drawing bookkeeping,
// and the detection, once a frame, of framebuffers the CPU wrote into, which
// are then either painted into their render targets or forgotten. Also the
// TMEM words that texture loads took from framebuffer memory, and the tile
// copies that draws sample in their place (made, reinterpreted and recorded in
// framebuffer_operations.cpp, a library of its own since it reads palettes
// from the texture cache).
//
// The interpreter and the workload side each own one manager; an instance has
// no lock of its own and is used under its owner's locking.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framebuffer.h"
#include "framebuffer_operation.h"
#include "rdram.h"
#include "rdram_snapshot_buffer.h"
#include "texture_pool.h"
#include "vorne/render_interface.h"

namespace Vexa {

// TMEM words that a load filled from framebuffer memory, in 64-bit words
// [tmemStart, tmemEnd) (the upper half of TMEM from 256 on), and the tile copy
// that stands for them.
struct TMEMRegion {
    uint32_t tmemStart = 0;
    uint32_t tmemEnd = 0;
    // Zero apart from `address` while no tile copy exists; all zero once part of
    // the range was overwritten.
    LoadRegion region{};
    uint64_t tileId = 0;
    uint8_t framebufferData = 0;  // 1: the load overlapped the framebuffer's drawn rows
};

// The tile copy that holds a draw's tile; all zero for none.
struct TileCopyMatch {
    uint64_t tileId = 0;
    uint32_t width = 0;  // texels, after the pixel-size adjustment
    uint32_t rows = 0;
    uint32_t lineWidth = 0;
    uint8_t siz = 0;  // of the copy
    uint8_t fmt = 0;
    uint8_t reinterpret = 0;             // 1: the draw must reinterpret the copy
    uint8_t touchesFramebufferData = 0;  // a framebuffer-backed region overlaps the tile
};
static_assert(sizeof(TileCopyMatch) == 24);

// A copy of a framebuffer region at render resolution, or a reinterpretation
// of one, that draws sample in place of the TMEM bytes a load took from RDRAM.
struct TileCopy {
    uint64_t id = 0;
    std::unique_ptr<vorne::RenderTexture> texture;
    uint32_t textureWidth = 0;  // allocated, multiples of 32
    uint32_t textureHeight = 0;
    uint32_t address = 0;  // the source framebuffer (copies only)
    uint32_t left = 0;     // in the render target, scaled
    uint32_t top = 0;
    uint32_t width = 0;  // target pixels; unscaled texels at acquisition
    uint32_t height = 0;
    uint64_t lastFrame = 0;  // manager frame in which the id was last handed out
    uint8_t ulScaleS = 1;
    uint8_t ulScaleT = 1;
    uint32_t texelShift[2] = {0, 0};
    uint32_t texelMask[2] = {0xFFFFFFFF, 0xFFFFFFFF};
    uint32_t origin[2] = {0, 0};  // dither offset: (left, top) scaled
    uint32_t ditherPattern = 0;
    float sampleScale = 1.0f;
    uint8_t colorPrepared = 0;  // the last preparation made or grew the colour (depth) target
    uint8_t depthPrepared = 0;
    uint8_t textureNew = 0;  // made by the last preparation and not yet initialised
    uint8_t skip = 0;        // the last preparation found nothing to copy
    // The rounded size the id was handed out for by this manager (0: never),
    // which another handing out of the same size may reuse.
    uint32_t acquiredWidth = 0;
    uint32_t acquiredHeight = 0;
    uint64_t lastUsed = 0;  // `tileCopyClock` when last handed out or prepared
    // Render-target view of `texture` (copies only); declared last so that it goes first.
    std::unique_ptr<vorne::RenderFramebuffer> framebuffer;
};

class RenderTarget;
class RenderTargetManager;
class TextureCache;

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
    // Per frame: heights and dither counts start again, and tile copies that
    // have served no frame for a while go.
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
    void uploadRDRAM(CommandWorker* worker, Framebuffer* const* list, size_t count, TexturePool& pool, const RDRAM& rdram,
                     bool discardAllowed, std::vector<FramebufferOperation>& operations, std::vector<uint32_t>& eraseList,
                     bool usesHDR, const ShaderLibrary* library = nullptr);
    // Removes and destroys those records; untracked addresses are skipped.
    void eraseFramebuffers(const std::vector<uint32_t>& addresses);

    // The span of RDRAM a record's drawn extent covers, cut at the end of
    // readable memory (the extent comes from the game's display lists).
    static size_t readableBytes(const RDRAM& rdram, uint32_t address, uint32_t length);
    // XXH3-64 of that span.
    static uint64_t hashDrawnBytes(const RDRAM& rdram, const Framebuffer& framebuffer);

    // TMEM regions and load regions, on the interpreter's instance.
    //
    // The region of `framebuffer` that a load of RDRAM [start, end) read, with
    // `lineTexels` texels per line (0: whole rows) and `rows` rows (0: from the
    // range); false when the load does not map onto whole texels of it.
    bool computeLoadRegion(const Framebuffer& framebuffer, uint32_t start, uint32_t end, uint32_t lineTexels, uint32_t rows,
                           LoadRegion& region) const;
    // Records the TMEM words of a load from the framebuffer at
    // `framebufferAddress` (and, with `upperHalf`, the same words of the upper
    // half), listing the new regions in `out` when given (emptied first).
    void collectTileCopies(uint32_t framebufferAddress, uint32_t tmemAddress, uint32_t tmemWords, uint32_t tmemMask,
                           uint8_t upperHalf, uint8_t framebufferData, std::vector<TMEMRegion*>* out);
    // Cuts TMEM words [address & mask, + words), wrapping at mask + 1, out of every region.
    void invalidateTMEMRange(uint32_t tmemAddress, uint32_t tmemWords, uint32_t tmemMask);
    void resetTMEMRegionUse();
    // The tile copy holding a tile of TMEM words [tmemStart, tmemEnd) read
    // with `lineTexels` texels per line as `siz`/`fmt`; a zero match (perhaps
    // with `touchesFramebufferData`) when none does.
    void findTileCopyForTile(TileCopyMatch& out, uint32_t tmemStart, uint32_t tmemEnd, uint32_t lineTexels, uint8_t siz,
                             uint8_t fmt, uint8_t checkPalette, uint8_t palette) const;

    // Tile copies and the operations that fill them.
    //
    // An id for a copy of `width` x `height` texels: an entry of the same
    // rounded size that this manager handed out before but not in this frame,
    // else a new one.
    uint64_t acquireTileCopyId(uint32_t width, uint32_t height);
    // The entry a draw samples, marked as used now so that it stays; null
    // when there is none.
    TileCopy* findTileCopy(uint64_t id);
    void resetOperationCount() { reinterpretSetCount = 0; }
    // Empties `tileCopies`, with their textures and framebuffer objects.
    void clearTileCopies() { tileCopies.clear(); }
    // CPU side of every CreateTileCopy and ReinterpretTile: entries sized at
    // `resolutionScale` (x and y first; all four are stored in targets it
    // grows), textures made or grown, the source targets grown, and the grown
    // targets added to `resizedTargets` when given. Without a worker nothing on
    // the GPU is made.
    void prepareOperations(CommandWorker* worker, const std::vector<FramebufferOperation>& operations,
                           const float resolutionScale[4], RenderTargetManager& targets,
                           std::unordered_set<RenderTarget*>* resizedTargets);
    // Records the GPU work of the operations into the worker's list: changes
    // painted into targets, copy draws batched between two barriers, and
    // reinterpretation dispatches. Snapshots of `version` refill targets the
    // preparation made; palettes are looked up in `textureCache` in
    // `textureFrame`. Without a worker or a library nothing is recorded.
    void recordOperations(CommandWorker* worker, TexturePool& pool, const RDRAMSnapshotBuffer& snapshots,
                          const ShaderLibrary* library, TextureCache* textureCache,
                          const std::vector<FramebufferOperation>& operations, RenderTargetManager& targets,
                          uint32_t version, uint64_t textureFrame);
    // resetOperationCount, prepareOperations and recordOperations at once.
    void performOperations(CommandWorker* worker, TexturePool& pool, const RDRAMSnapshotBuffer& snapshots,
                           const ShaderLibrary* library, TextureCache* textureCache,
                           const std::vector<FramebufferOperation>& operations, RenderTargetManager& targets,
                           uint32_t version, uint64_t textureFrame, const float resolutionScale[4],
                           std::unordered_set<RenderTarget*>* resizedTargets);

    // Frames a tile copy stays after its manager last handed it out or
    // prepared it; then it goes with its GPU objects, so that copies of
    // regions whose sizes keep changing do not pile up.
    static constexpr uint64_t kTileCopyKeepFrames = 120;

    // Declared in the reverse of their destruction order.
    std::unordered_map<uint32_t, Framebuffer> framebuffers;
    std::unordered_map<uint64_t, TileCopy> tileCopies;
    std::unordered_map<uint64_t, uint64_t> reinterpretations;  // parameters hash -> destination tile copy
    std::unique_ptr<vorne::RenderTexture> dummyTLUT;           // palette of reinterpretations without one
    std::vector<std::unique_ptr<ReinterpretTileDescriptorSet>> reinterpretSets;
    uint32_t reinterpretSetCount = 0;  // sets handed out since resetOperationCount
    std::list<TMEMRegion> tmemRegions;
    TexturePool texturePool;
    uint64_t frameCounter = 0;
    uint64_t modificationCounter = 0;
    // Counts resetFrameState calls, the one frame boundary both sides mark.
    uint64_t tileCopyClock = 0;

private:
    // Drops the tile copies untouched for kTileCopyKeepFrames frames.
    void dropUnusedTileCopies();
};

}  // namespace Vexa
