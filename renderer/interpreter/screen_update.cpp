// The screen update: what the VI shows becomes a present record. It keeps the
// VI history the game's frame rate is estimated from, uploads the shown
// framebuffer when the CPU drew into it, copies the shown image out of RDRAM,
// and hands a record to the present thread whenever anything changed.
#include <xxhash.h>

#include <optional>

#include "command_worker.h"
#include "configurations.h"
#include "interpreter_state.h"
#include "user_configuration.h"

namespace Vexa {

void InterpreterState::updateScreen(const VI& vi, bool forced) {
    if (debuggerPaused && !forced) {
        // The developer pause: both frame threads show the last frame again.
        if (userConfig->developerMode && drawGameEditor) drawGameEditor();
        if (waitForFrameThreads) waitForFrameThreads();
        Workload& last = workloads->workloads[workloads->lastWorkloadIndex()];
        PresentRecord& lastRecord = presents->records[presents->lastIndex()];
        last.workloadId = ++workloadCounter;
        last.presentId = presentCounter;
        last.inspectorCamera = inspectorCamera;
        last.paused = true;
        lastRecord.presentId = ++presentCounter;
        lastRecord.workloadId = workloadCounter;
        lastRecord.paused = true;
        workloads->repeatLastWorkload();
        presents->repeatLast();
        // Drawing the editor may have lifted the pause.
        if (debuggerPaused) return;
    }

    PresentRecord& record = presents->writeRecord();
    record.framebufferOperations.clear();
    record.rdramCopy.clear();
    const bool rdramView = rdramViewSwitch != nullptr && rdramViewSwitch->load();
    const bool presentEarly =
        enhancementConfig->presentationMode == EnhancementConfiguration::Presentation::PresentEarly && !rdramView;
    const uint32_t address = vi.framebufferAddress();
    const VI::Size size = vi.imageSize();
    const uint8_t siz = vi.pixelSiz();
    const bool visible = vi.isVisible();

    bool changed = false;
    if (!forced) {
        changed = vi.differs(lastVI);
        lastVI = vi;
        if (visible && changed) {
            viChangedTimer.logInterval();
            viSnapshots.push(vi, size.width);
            viSnapshots.pushValue(updatesSinceChange + 1);
            updatesSinceChange = 0;
        } else if (visible) {
            ++updatesSinceChange;
        }
        // In Present Early the full sync presents.
        if (presentEarly) return;
    }

    screenUpdateCPUTimer.start();
    bool uploaded = false;
    bool imageChanged = false;
    if (visible) {
        Framebuffer* framebuffer = framebufferManager->find(address);
        if (framebuffer != nullptr && framebuffer->width == size.width && framebuffer->siz == siz) {
            const uint64_t hash = FramebufferManager::hashDrawnBytes(rdram, *framebuffer);
            if (hash != framebuffer->rdramHash) {
                // The CPU drew into the shown framebuffer: the present paints it
                // into the shown target, as this does into the interpreter's own.
                std::lock_guard lock(*presentOperationsMutex);
                static thread_local std::vector<uint32_t> erased;
                std::optional<CommandListScope> scope;
                if (framebufferWorker != nullptr) scope.emplace(framebufferWorker);
                framebufferManager->uploadRDRAM(framebufferWorker, &framebuffer, 1, *screenUpdatePool, rdram, false,
                                                record.framebufferOperations, erased, usesHDR, shaderLibrary);
                if (!record.framebufferOperations.empty() &&
                    record.framebufferOperations.front().kind == FramebufferOperation::WriteChanges) {
                    const float scale[4] = {1.0f, 1.0f, 0.0f, 0.0f};
                    // Only CPU writes: pooled uploads are painted, no target is refilled from a snapshot.
                    static const RDRAMSnapshotBuffer noSnapshots;
                    framebufferManager->performOperations(framebufferWorker, *screenUpdatePool, noSnapshots, shaderLibrary,
                                                          textureCache, record.framebufferOperations, *renderTargetManager,
                                                          0, frameCounter, scale, nullptr);
                    framebuffer->rdramHash = hash;
                    uploaded = true;
                } else {
                    record.framebufferOperations.clear();
                }
            }
        }
        if (siz == 2 || siz == 3) {
            const uint64_t bytes = (uint64_t{size.width} * size.height) << (siz - 1);
            // Only what lies inside RDRAM is copied.
            const uint64_t readable = rdram.contains(address, 0) ? std::min<uint64_t>(bytes, rdram.size() - address) : 0;
            if (const uint8_t* source = rdram.pointer(address, readable)) {
                record.rdramCopy.assign(source, source + readable);
            }
            const uint64_t imageHash = XXH3_64bits(record.rdramCopy.data(), record.rdramCopy.size());
            imageChanged = imageHash != lastImageHash;
            lastImageHash = imageHash;
        }
    }

    if (forced || changed || uploaded || imageChanged) {
        record.vi = vi;
        record.presentId = ++presentCounter;
        record.workloadId = workloadCounter;
        record.paused = false;
        record.debuggerAddress = 0;
        record.debuggerActive = false;
        presents->advanceToNextPresent();
        if (!forced && !changed && imageChanged) {
            // The game drew a new image into the same buffer: a new frame too.
            viSnapshots.pushValue(updatesSinceChange);
            updatesSinceChange = 0;
        }
    }
    screenUpdateCPUTimer.end();
}

}  // namespace Vexa
