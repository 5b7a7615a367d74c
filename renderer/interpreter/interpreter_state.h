#pragma once
// The interpreter's working state: what the renderer's parts call on it, and
// what the display-list walk keeps between commands (call stack, routed opcode,
// the list being run).
#include <array>
#include <cstdint>
#include <vector>

#include "rdram.h"
#include "vi.h"

namespace Vexa {

struct InterpreterStateSetup;

// The interpreter's working state with its geometry (RSP) and rasteriser (RDP) halves.
class InterpreterState {
public:
    virtual ~InterpreterState() = default;
    virtual void setup(const InterpreterStateSetup& setup) = 0;
    virtual void resetRSP() = 0;
    virtual void rdpSetColorImage(uint8_t format, uint8_t size, uint16_t width, uint32_t address) = 0;
    virtual void rdpSetOtherMode(uint32_t high, uint32_t low) = 0;
    virtual void rdpFillRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) = 0;
    virtual void beginTiming() = 0;
    virtual void fullSync() = 0;
    virtual void endTiming() = 0;
    virtual void raiseSPInterrupt() = 0;
    virtual void raiseDPInterrupt() = 0;
    virtual void updateScreen(const VI& vi, bool paused) = 0;
    virtual void updateMultisampling() = 0;
    virtual uint64_t lastWorkloadId() const = 0;
    virtual uint64_t lastPresentId() const = 0;
    // Set by the inspector after it changed the persistent configuration.
    bool saveConfiguration = false;
    // The inspector's debugger has paused the game.
    bool debuggerPaused = false;

    // What the display-list walk keeps between commands.
    // Turns pending triangles into a draw call; counted until draws exist.
    virtual void flush() { ++flushCount; }
    // The display-list call stack: a call pushes the pointer to the calling
    // command, the end of a list pops it (null once the stack is empty).
    void pushReturnAddress(const uint32_t* command) { returnAddresses.push_back(command); }
    const uint32_t* popReturnAddress() {
        if (returnAddresses.empty()) return nullptr;
        const uint32_t* top = returnAddresses.back();
        returnAddresses.pop_back();
        return top;
    }
    // Routes commands of one opcode to the extended commands (0: none).
    void setExtendedOpcode(uint32_t opcode) { extendedOpcode = static_cast<uint8_t>(opcode); }
    void clearExtendedOpcode() { extendedOpcode = 0; }
    // A guest segmented address made physical through the segment table.
    uint32_t fromSegmentedMasked(uint32_t address) const {
        return (segments[(address >> 24) & 0xF] + (address & 0xFFFFFF)) & 0xFFFFFF;
    }

    RDRAM rdram;
    std::array<uint32_t, 16> segments{};
    std::vector<const uint32_t*> returnAddresses;
    uint8_t extendedOpcode = 0;
    uint32_t displayListAddress = 0;
    uint64_t displayListCounter = 0;
    uint64_t flushCount = 0;
};


} // namespace Vexa
