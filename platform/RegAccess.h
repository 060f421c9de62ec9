// The one layer through which the module touches hardware: board and FPGA
// registers, FPGA block memory, the external-interrupt mask, the processor's
// IMMR register and the short fixed pauses of the controller board.
//
// Built for the board (NANDMOD_BOARD) these are volatile accesses and the real
// instructions. Built for the PC they call the IoHooks that the simulator
// installs, so the module never includes anything of the simulator.
//
// Addresses are 32-bit bus addresses. Multi-byte registers and block memory
// are big-endian on the bus: a 32-bit write puts the most significant byte at
// the lowest address, exactly as the board's processor does.
#pragma once

#include "Types.h"

u8 IoRead8(u32 address);
u16 IoRead16(u32 address);
u32 IoRead32(u32 address);
void IoWrite8(u32 address, u8 value);
void IoWrite16(u32 address, u16 value);
void IoWrite32(u32 address, u32 value);
// Reads the 32-bit register at `address` until a value read meets `until` or
// `maxReads` reads have been made, whichever comes first: each read is an
// ordinary 32-bit read, with its cost, one after the other. Answers the last
// value read (0 when maxReads is 0) and the number of reads made, so a caller
// tells a condition met from a count run out by the value.
struct IoCondition {
    u32 mask;
    u32 match;
    bool differs;  // met when the masked value is not `match`
    bool MetBy(u32 value) const { return ((value & mask) == match) != differs; }
};
constexpr IoCondition IoMaskedEquals(u32 mask, u32 match) { return IoCondition{mask, match, false}; }
constexpr IoCondition IoMaskedDiffers(u32 mask, u32 match) { return IoCondition{mask, match, true}; }
struct IoPoll {
    u32 value;
    u32 reads;
};
IoPoll IoRead32Until(u32 address, IoCondition until, u32 maxReads);

// Bulk copy between memory and FPGA block memory, in 32-bit bus words; the
// bytes keep their memory order (the order a big-endian word copy gives).
// A count that is not a whole number of words writes a last, partial word
// whose missing bytes are zero; nothing beyond `bytes` is read or written
// in memory.
void IoCopyToBus(u32 address, const void* source, u32 bytes);
void IoCopyFromBus(void* destination, u32 address, u32 bytes);

// Runs on the 16-bit data ports, for the loops that move a page a word at a
// time. Each makes exactly the accesses of that loop, in its order; bytes go
// out on the low eight lines (the upper eight zero).
// Writes the `count` values to `port`, one access each, in order.
void IoWrite16Run(u32 port, const u8* values, u32 count);
void IoWrite16Run(u32 port, const u16* values, u32 count);
// For each value in turn writes it to `writePort`, then reads `readPort`,
// and stops after the first read that is not zero. Answers how many values
// were done; `read` is the last read (zero: every read was zero).
u32 IoWriteRead16Until(u32 writePort, u32 readPort, const u8* values, u32 count, u16& read);
u32 IoWriteRead16Until(u32 writePort, u32 readPort, const u16* values, u32 count, u16& read);
// Reads `port` `count` times into `values`.
void IoRead16Run(u32 port, u16* values, u32 count);
// Reads `port` up to `count` times and stops after the first read that is
// not zero. Answers the reads made; `read` is the last (zero: all were).
u32 IoRead16Until(u32 port, u32 count, u16& read);

// Masks the processor's external interrupts; answers the previous state,
// which IoInterruptsRestore puts back.
u32 IoInterruptsMask();
void IoInterruptsRestore(u32 previous);

// The processor's internal memory map base (IMMR, upper 16 bits significant).
u32 IoImmrGet();

// A short fixed pause of `turns` empty-loop turns of the controller board.
void IoSpin(u32 turns);

#ifndef NANDMOD_BOARD
class IoHooks;

// A data-port run as the hooks receive it. Step i writes value i to
// `writePort` when the run has values, then reads `readPort` when it reads
// (keeping the read in into[i] when `into` is given); with `untilNonzero`
// the run ends after the first read that is not zero. `done` counts the
// steps made and `lastRead` is the last read: whoever answers a run may make
// some steps at once and leave the rest to Step.
struct IoRun16 {
    u32 writePort = 0;
    u32 readPort = 0;
    const u8* bytes = nullptr;   // the values: bytes,
    const u16* words = nullptr;  // or words; neither: no writes
    bool reads = false;
    bool untilNonzero = false;
    u16* into = nullptr;
    u32 count = 0;
    u32 done = 0;
    u16 lastRead = 0;

    bool Writes() const { return bytes || words; }
    u16 Value(u32 i) const { return bytes ? bytes[i] : words[i]; }
    bool Finished() const { return done == count || (untilNonzero && lastRead != 0); }
    // The next step, through the hooks' Read and Write.
    void Step(IoHooks& hooks);
};

// What the simulator provides on the PC. Width is 1, 2 or 4 bytes.
class IoHooks {
public:
    virtual u32 Read(u32 address, unsigned width) = 0;
    virtual void Write(u32 address, unsigned width, u32 value) = 0;
    // IoRead32Until. The default is the loop of single 4-byte Reads; a bus
    // that knows some reads ahead may answer them at once, at their cost.
    virtual IoPoll Read32Until(u32 address, IoCondition until, u32 maxReads);
    // Exact byte counts; the bus side pads a partial last word with zeros.
    virtual void CopyToBus(u32 address, const u8* source, u32 bytes) = 0;
    virtual void CopyFromBus(u8* destination, u32 address, u32 bytes) = 0;
    // One of the data-port runs above (IoRun16). The default makes its
    // accesses one at a time through Read and Write.
    virtual void Run16(IoRun16& run);
    virtual u32 InterruptsMask() = 0;
    virtual void InterruptsRestore(u32 previous) = 0;
    virtual u32 ImmrGet() = 0;
    virtual void Spin(u32 turns) = 0;

protected:
    ~IoHooks() = default;
};

// Installs the simulator's hooks (null removes them). Without hooks every read
// answers all ones and every write is dropped, as on an empty bus.
void IoHooksInstall(IoHooks* hooks);
#endif
