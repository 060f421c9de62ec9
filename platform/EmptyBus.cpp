// What the register-access layer reaches on the PC with no simulator
// installed: an empty bus (reads answer all ones, writes are dropped), and
// the hooks pointer, which starts on it. Both live apart from RegAccess.cpp
// so the layer knows no hooks class of its own and calls through the
// pointer as it stands, without a test for missing hooks.
#ifndef NANDMOD_BOARD

#include <cstring>

#include "RegAccess.h"

namespace {

// Polls (Read32Until) keep the hooks' default, the loop of single reads.
class EmptyBus final : public IoHooks {
public:
    u32 Read(u32, unsigned width) override { return width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1; }
    void Write(u32, unsigned, u32) override {}
    void CopyToBus(u32, const u8*, u32) override {}
    void CopyFromBus(u8* destination, u32, u32 bytes) override { std::memset(destination, 0xFF, bytes); }
    // Data-port runs: IoHooks' own loop of single accesses.
    u32 InterruptsMask() override { return 0; }
    void InterruptsRestore(u32) override {}
    u32 ImmrGet() override { return 0; }
    void Spin(u32) override {}
};

EmptyBus emptyBus;

}  // namespace

extern IoHooks* const kEmptyBusHooks;
extern IoHooks* ioHooksInstalled;
IoHooks* const kEmptyBusHooks = &emptyBus;
IoHooks* ioHooksInstalled = &emptyBus;

#endif
