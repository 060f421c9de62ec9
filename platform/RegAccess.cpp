#include "RegAccess.h"

#include <cstring>

namespace {
// A poll as the module's own loop makes it: one read at a time, stopping at
// the first value that meets the condition.
template <typename ReadOnce>
IoPoll PollEachRead(ReadOnce readOnce, IoCondition until, u32 maxReads) {
    IoPoll poll{0, 0};
    while (poll.reads < maxReads) {
        poll.value = readOnce();
        ++poll.reads;
        if (until.MetBy(poll.value)) break;
    }
    return poll;
}
}  // namespace

#ifdef NANDMOD_BOARD

// Board build: the addresses are the processor's physical addresses.
namespace {
template <typename T>
volatile T* At(u32 address) {
    return reinterpret_cast<volatile T*>(static_cast<std::uintptr_t>(address));
}
}  // namespace

u8 IoRead8(u32 address) { return *At<u8>(address); }
u16 IoRead16(u32 address) { return *At<u16>(address); }
u32 IoRead32(u32 address) { return *At<u32>(address); }
void IoWrite8(u32 address, u8 value) { *At<u8>(address) = value; }
void IoWrite16(u32 address, u16 value) { *At<u16>(address) = value; }
void IoWrite32(u32 address, u32 value) { *At<u32>(address) = value; }
IoPoll IoRead32Until(u32 address, IoCondition until, u32 maxReads) {
    return PollEachRead([address] { return *At<u32>(address); }, until, maxReads);
}

void IoCopyToBus(u32 address, const void* source, u32 bytes) {
    const u8* from = static_cast<const u8*>(source);
    for (u32 at = 0; at < bytes; at += 4) {
        u32 word = 0;
        for (u32 k = 0; k < 4; ++k) word = word << 8 | (at + k < bytes ? from[at + k] : 0);
        *At<u32>(address + at) = word;
    }
}

void IoCopyFromBus(void* destination, u32 address, u32 bytes) {
    u8* to = static_cast<u8*>(destination);
    for (u32 at = 0; at < bytes; at += 4) {
        u32 word = *At<u32>(address + at);
        for (u32 k = 0; k < 4 && at + k < bytes; ++k) to[at + k] = u8(word >> (24 - 8 * k));
    }
}

void IoWrite16Run(u32 port, const u8* values, u32 count) {
    volatile u16* const to = At<u16>(port);
    u32 i = 0;
    if (reinterpret_cast<std::uintptr_t>(values) % 4 == 0 && count % 4 == 0) {
        // Four bytes per fetch, high byte first, as the board's word loads give them.
        for (; i < count; i += 4) {
            *to = values[i];
            *to = values[i + 1];
            *to = values[i + 2];
            *to = values[i + 3];
        }
    }
    for (; i < count; ++i) *to = values[i];
}

void IoWrite16Run(u32 port, const u16* values, u32 count) {
    volatile u16* const to = At<u16>(port);
    for (u32 i = 0; i < count; ++i) *to = values[i];
}

namespace {
template <typename Word>
u32 WriteReadUntil(u32 writePort, u32 readPort, const Word* values, u32 count, u16& read) {
    volatile u16* const to = At<u16>(writePort);
    volatile u16* const from = At<u16>(readPort);
    read = 0;
    u32 i = 0;
    while (i < count && read == 0) {
        *to = values[i++];
        read = *from;
    }
    return i;
}
}  // namespace

u32 IoWriteRead16Until(u32 writePort, u32 readPort, const u8* values, u32 count, u16& read) {
    return WriteReadUntil(writePort, readPort, values, count, read);
}

u32 IoWriteRead16Until(u32 writePort, u32 readPort, const u16* values, u32 count, u16& read) {
    return WriteReadUntil(writePort, readPort, values, count, read);
}

void IoRead16Run(u32 port, u16* values, u32 count) {
    volatile u16* const from = At<u16>(port);
    for (u32 i = 0; i < count; ++i) values[i] = *from;
}

u32 IoRead16Until(u32 port, u32 count, u16& read) {
    volatile u16* const from = At<u16>(port);
    read = 0;
    u32 i = 0;
    while (i < count && read == 0) {
        read = *from;
        ++i;
    }
    return i;
}

#if defined(__powerpc__)
u32 IoInterruptsMask() {
    u32 msr;
    __asm__ volatile("mfmsr %0" : "=r"(msr));
    __asm__ volatile("mtspr 82, %0" : : "r"(0));  // EID: clear MSR[EE]
    return msr & 0x8000;
}
void IoInterruptsRestore(u32 previous) {
    if (previous) __asm__ volatile("mtspr 80, %0" : : "r"(0));  // EIE: set MSR[EE]
}
u32 IoImmrGet() {
    u32 immr;
    __asm__ volatile("mfspr %0, 638" : "=r"(immr));
    return immr;
}
#else
u32 IoInterruptsMask() { return 0; }
void IoInterruptsRestore(u32) {}
u32 IoImmrGet() { return 0; }
#endif

void IoSpin(u32 turns) {
    for (volatile u32 i = 0; i < turns; i = i + 1) {
    }
}

#else  // PC build: everything goes to the simulator's hooks.

// EmptyBus.cpp: the hooks in use, from the start an empty bus.
extern IoHooks* ioHooksInstalled;
extern IoHooks* const kEmptyBusHooks;

void IoHooksInstall(IoHooks* hooks) { ioHooksInstalled = hooks ? hooks : kEmptyBusHooks; }

u8 IoRead8(u32 address) { return u8(ioHooksInstalled->Read(address, 1)); }
u16 IoRead16(u32 address) { return u16(ioHooksInstalled->Read(address, 2)); }
u32 IoRead32(u32 address) { return ioHooksInstalled->Read(address, 4); }
void IoWrite8(u32 address, u8 value) { ioHooksInstalled->Write(address, 1, value); }
void IoWrite16(u32 address, u16 value) { ioHooksInstalled->Write(address, 2, value); }
void IoWrite32(u32 address, u32 value) { ioHooksInstalled->Write(address, 4, value); }
IoPoll IoRead32Until(u32 address, IoCondition until, u32 maxReads) {
    return ioHooksInstalled->Read32Until(address, until, maxReads);
}

IoPoll IoHooks::Read32Until(u32 address, IoCondition until, u32 maxReads) {
    return PollEachRead([this, address] { return Read(address, 4); }, until, maxReads);
}

void IoCopyToBus(u32 address, const void* source, u32 bytes) {
    ioHooksInstalled->CopyToBus(address, static_cast<const u8*>(source), bytes);
}

void IoCopyFromBus(void* destination, u32 address, u32 bytes) {
    ioHooksInstalled->CopyFromBus(static_cast<u8*>(destination), address, bytes);
}

namespace {

IoRun16 WriteRun(u32 port, u32 count) {
    IoRun16 run;
    run.writePort = port;
    run.count = count;
    return run;
}

IoRun16 WriteReadRun(u32 writePort, u32 readPort, u32 count) {
    IoRun16 run = WriteRun(writePort, count);
    run.readPort = readPort;
    run.reads = true;
    run.untilNonzero = true;
    return run;
}

IoRun16 ReadRun(u32 port, u32 count) {
    IoRun16 run;
    run.readPort = port;
    run.reads = true;
    run.count = count;
    return run;
}

u32 RunUntil(IoRun16& run, u16& read) {
    ioHooksInstalled->Run16(run);
    read = run.lastRead;
    return run.done;
}

}  // namespace

void IoWrite16Run(u32 port, const u8* values, u32 count) {
    IoRun16 run = WriteRun(port, count);
    run.bytes = values;
    ioHooksInstalled->Run16(run);
}

void IoWrite16Run(u32 port, const u16* values, u32 count) {
    IoRun16 run = WriteRun(port, count);
    run.words = values;
    ioHooksInstalled->Run16(run);
}

u32 IoWriteRead16Until(u32 writePort, u32 readPort, const u8* values, u32 count, u16& read) {
    IoRun16 run = WriteReadRun(writePort, readPort, count);
    run.bytes = values;
    return RunUntil(run, read);
}

u32 IoWriteRead16Until(u32 writePort, u32 readPort, const u16* values, u32 count, u16& read) {
    IoRun16 run = WriteReadRun(writePort, readPort, count);
    run.words = values;
    return RunUntil(run, read);
}

void IoRead16Run(u32 port, u16* values, u32 count) {
    IoRun16 run = ReadRun(port, count);
    run.into = values;
    ioHooksInstalled->Run16(run);
}

u32 IoRead16Until(u32 port, u32 count, u16& read) {
    IoRun16 run = ReadRun(port, count);
    run.untilNonzero = true;
    return RunUntil(run, read);
}

void IoRun16::Step(IoHooks& hooks) {
    const u32 i = done++;
    if (Writes()) hooks.Write(writePort, 2, Value(i));
    if (!reads) return;
    lastRead = u16(hooks.Read(readPort, 2));
    if (into) into[i] = lastRead;
}

void IoHooks::Run16(IoRun16& run) {
    while (!run.Finished()) run.Step(*this);
}

u32 IoInterruptsMask() { return ioHooksInstalled->InterruptsMask(); }
void IoInterruptsRestore(u32 previous) { ioHooksInstalled->InterruptsRestore(previous); }
u32 IoImmrGet() { return ioHooksInstalled->ImmrGet(); }
void IoSpin(u32 turns) { ioHooksInstalled->Spin(turns); }

#endif
