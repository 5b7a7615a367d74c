#include "display_list_interpreter.h"

#include <cstdio>

#include "interpreter_state.h"
#include "rsp.h"

namespace Vexa {

namespace GBI_F3D {

void extendedMagic(InterpreterState* state, const uint32_t*& command) {
    if ((command[0] & 0xFFFFFF) != kExtendedMagic) return;
    const uint32_t argument = command[1] & 0x0FFFFFFF;
    switch (command[1] >> 28) {
    case 0:
        // Dropped when the address leaves guest memory.
        state->rdram.writeWord(state->fromSegmentedMasked(argument), 1);
        break;
    case 1: state->setExtendedOpcode(argument); break;
    case 2: state->clearExtendedOpcode(); break;
    case 3: state->pushReturnAddress(command); [[fallthrough]];
    case 4: {
        // The walk adds 8 after every command; a target outside guest memory
        // ends the list when the walk checks the next command.
        const uint8_t* target = state->rdram.base() + state->fromSegmentedMasked(argument);
        command = reinterpret_cast<const uint32_t*>(target) - 2;
        break;
    }
    default: break;
    }
}

}  // namespace GBI_F3D

DisplayListInterpreter::DisplayListInterpreter(GBICatalog catalog) : catalog(std::move(catalog)) {}

void DisplayListInterpreter::setState(InterpreterState* newState) {
    state = newState;
    if (state != nullptr) state->interpreter = this;
}

void DisplayListInterpreter::selectMicrocode(uint32_t textAddress, uint32_t dataAddress, bool taskStart) {
    if (!taskStart) state->flush();
    textAddress &= 0xFFFFF8;
    dataAddress &= 0xFFFFF8;
    if (textAddress != ucodeTextAddress || dataAddress != ucodeDataAddress) {
        // Remembered also after a failure, so an unknown pair is reported once.
        currentGBI = catalog.detect(state->rdram, textAddress, dataAddress);
        if (currentGBI != nullptr) state->rsp->setGBI(*currentGBI);
        ucodeTextAddress = textAddress;
        ucodeDataAddress = dataAddress;
    }
    if (currentGBI == nullptr) return;
    const GBIStateHandler handler = taskStart ? currentGBI->taskStartHandler : currentGBI->microcodeLoadHandler;
    if (handler != nullptr) handler(state);
}

void DisplayListInterpreter::processDisplayList(uint8_t* rdram, uint32_t address) {
    state->beginTiming();
    state->displayListAddress = address;
    ++state->displayListCounter;
    state->checkFramebufferChanges();
    const RDRAM& memory = state->rdram;
    if (currentGBI == nullptr || rdram != memory.base()) {
        state->endTiming();
        return;
    }
    // Every command must lie whole inside guest memory: the last one starts 8
    // bytes before its end. The comparison is on addresses, never past them.
    const uintptr_t lowest = reinterpret_cast<uintptr_t>(memory.base());
    const uintptr_t highest = memory.size() >= 8 ? lowest + memory.size() - 8 : 0;
    const uint32_t* command = reinterpret_cast<const uint32_t*>(memory.base() + address);
    uint64_t budget = kMaxCommandsPerTask;
    state->returnAddresses.clear();
    while (true) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(command);
        if (memory.size() < 8 || at < lowest || at > highest || (at - lowest) % 4 != 0) {
            std::fprintf(stderr, "Display list command at 0x%llX is outside RDRAM; the list ends.\n",
                         static_cast<unsigned long long>(at - lowest));
            break;
        }
        if (budget-- == 0) {
            std::fprintf(stderr, "Display list at 0x%X ran more than %llu commands; the list ends.\n", address,
                         static_cast<unsigned long long>(kMaxCommandsPerTask));
            break;
        }
        const uint8_t opcode = static_cast<uint8_t>(command[0] >> 24);
        GBIHandler handler =
            state->extendedOpcode != 0 && state->extendedOpcode == opcode ? extendedHandler : currentGBI->handlers[opcode];
        if (handler != nullptr) handler(state, command);
        if (command == nullptr) break;
        if (state->returnAddresses.size() > kMaxDisplayListDepth) {
            std::fprintf(stderr, "Display list at 0x%X calls deeper than %zu levels; the list ends.\n", address,
                         kMaxDisplayListDepth);
            break;
        }
        // A handler that loaded an unknown microcode leaves no command set.
        if (currentGBI == nullptr) break;
        command += 2;
    }
    state->returnAddresses.clear();
    state->endTiming();
}

}  // namespace Vexa
