#pragma once
// Takes the place of the graphics microcode: for each graphics task it selects
// the command set of the task's microcode, then walks the display list and
// hands every 8-byte command to the handler of its opcode.
#include <cstdint>

#include "gbi.h"
#include "gbi_catalog.h"

namespace Vexa {

class InterpreterState;

// The walk's limits: a list deeper than this many calls, or a task longer than
// this many commands, has gone wrong (a list that jumps to itself, calls that
// never return) and is ended rather than left to hang the Gfx Thread.
inline constexpr size_t kMaxDisplayListDepth = 64;
inline constexpr uint64_t kMaxCommandsPerTask = uint64_t{1} << 22;

// The extended commands on a family's no-op opcode: when bits 0-23 of word 0
// are the magic, word 1 holds a sub-command (bits 28-31) and its argument.
namespace GBI_F3D {
inline constexpr uint32_t kExtendedMagic = 0x565861;
void extendedMagic(InterpreterState* state, const uint32_t*& command);
}  // namespace GBI_F3D

// The renderer's own commands, on the opcode a magic command routed: word 0
// bits 0-23 number one of 52; larger numbers do nothing.
namespace GBI_Extended {
inline constexpr uint32_t kCommandCount = 52;
void dispatch(InterpreterState* state, const uint32_t*& command);
}  // namespace GBI_Extended

// The methods are virtual so that tests of the application can record them.
class DisplayListInterpreter {
public:
    explicit DisplayListInterpreter(GBICatalog catalog = GBICatalog());
    virtual ~DisplayListInterpreter() = default;
    DisplayListInterpreter(const DisplayListInterpreter&) = delete;
    DisplayListInterpreter& operator=(const DisplayListInterpreter&) = delete;

    virtual void setState(InterpreterState* state);
    // Makes the family of the given microcode current (recognising it only when
    // the pair changed) and runs its start handler: the task-start one, or the
    // load-microcode one after a flush when a list switches microcode.
    virtual void selectMicrocode(uint32_t textAddress, uint32_t dataAddress, bool taskStart);
    // Runs the list at `address` of guest memory (`rdram` is its host base, the
    // one the state's accessor covers). A list whose microcode is unknown is skipped.
    virtual void processDisplayList(uint8_t* rdram, uint32_t address);

    InterpreterState* state = nullptr;
    GBICatalog catalog;
    GBI* currentGBI = nullptr;
    GBIHandler extendedHandler = &GBI_Extended::dispatch;
    uint32_t ucodeTextAddress = 0;
    uint32_t ucodeDataAddress = 0;
};

}  // namespace Vexa
