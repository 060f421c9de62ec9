// The host firmware's programming interface as the module calls it. The host
// hands an object of this interface over with signal 3; every operation is a
// virtual call, in the table order the host's object is built with.
#pragma once

#include "AlgorithmTypes.h"
#include "PinNames.h"
#include "Types.h"

// Operations every host interface has.
class ProgAPI {
public:
    // Sets a supply to `level` (host units; 0 is off).
    virtual void Supply1Set(u16 level, int apply) = 0;
    virtual void Supply2Set(u16 level, int apply) = 0;
    virtual void Supply3Set(u16 level, int apply) = 0;
    // Drives a pin to level 0 or 1.
    virtual void PinLevelSet(PIN_NAME_E pin, int level, int reserved1, int reserved2) = 0;
    // Nonzero when the operator or the host asks the operation to stop.
    virtual int SysEvtChk() = 0;
    // Configures a pin driver (type 1 or 4), enable 0 or 1.
    virtual void PinConfigure(PIN_NAME_E pin, int type, int enable) = 0;
    // Waits, in microseconds.
    virtual void LongDelay(u32 microseconds) = 0;
    virtual void ShortDelay(u32 microseconds) = 0;

protected:
    ~ProgAPI() = default;
};

// The flash programming interface (interface type 2).
class FlashProgAPI : public ProgAPI {
public:
    virtual u32 AuxPortGet() = 0;
    // Addresses of 16-bit FPGA ports: gang data (a write goes to every socket,
    // a read gives the per-socket miscompare bits), the expected value and the
    // compare mask (set bits are not compared).
    virtual u32 GangDataPortGet() = 0;
    virtual u32 CompareDataPortGet() = 0;
    virtual u32 CompareMaskPortGet() = 0;
    // A job string; index 18 is the user-data image size in bytes, decimal.
    // Null when the job has none.
    virtual const char* JobStringGet(int index) = 0;
    // A numbered job option; option 8 nonzero = take the other byte of 16-bit words.
    virtual int OptionGet(int index) = 0;
    virtual u32 SingleSktBaseGet() = 0;
    virtual void NandCtrlPinsSet(int count, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle) = 0;
    // Fails the sockets of `socketMask` (bit i = socket index i). Answers false
    // when no socket is left, and the caller ends with its failure result.
    virtual bool SocketFail(AlgorithmTypes::DEV_OP_E op, u8 socketMask, u32 address, u32 detail) = 0;
    // Per-block selection: kind 1 program, verify, read and blank check; 0 erase.
    virtual bool GetBlockFlag(int kind, u32 block) = 0;
    virtual void SetBlockFlag(int kind, u32 block, int on) = 0;
    virtual void BusModeSet(int mode) = 0;
    // Host buffers; null when the host has none of that size.
    virtual void* MemAlloc(u32 bytes) = 0;
    virtual void MemFree(void* buffer) = 0;
    // A numeric setting by name; `value` is written only when found.
    virtual bool SpecialFeatureGet(const char* name, u32* value) = 0;
    // A text setting by name; when found, *text points at the host's copy,
    // valid for the job.
    virtual bool SpecialFeatureStringGet(const char* name, char** text) = 0;
    // Appends one event-log line.
    virtual void EventLogPost(const char* line) = 0;
    virtual bool PinValid(PIN_NAME_E pin) = 0;
    // Raises the host's exception; never returns to the caller.
    [[noreturn]] virtual void ExceptionThrow(u32 code, u16 line, const char* file, const char* message) = 0;
    // state 4 takes socket `socket` (1 to 4) out of the operation, 1 puts it back.
    virtual void SocketStateSet(int state, int socket) = 0;
    // A record whose first word is the host operation: 3 program,
    // 10 program with verify, 13 verify over the scheme's read block count.
    virtual const u32* CurrentOperationGet() = 0;
    // 1 when socket `socket` (1 to 4) is active.
    virtual int SocketActiveGet(int socket) = 0;
    // Points *buffer at the host's work buffer and answers its size in bytes.
    virtual u32 WorkSpaceGet(void** buffer) = 0;
    // Reads `length` image bytes from `offset`: *data is preset to the caller's
    // buffer, and afterwards the bytes are where *data points. Answers the
    // number of bytes read, 0 when nothing could be read.
    virtual u32 ImageDataRead(u32 offset, u8** data, u32 length) = 0;
    // 1 before, 2 after a page read.
    virtual void ReadPhaseSet(int phase) = 0;
    virtual u32 FPGARegAddrGet(int index) = 0;
    // 0 at the start, 1 at each end of a bad-block scan.
    virtual void ScanPhaseSet(int phase) = 0;
    // 1 after power-up, 0 before power-down.
    virtual void DutOutputsEnable(int enable) = 0;
    virtual void CommitBlockFlags() = 0;
    // 1 = a program job.
    virtual int JobTypeGet() = 0;
    // The image stream: 1 query (a = 1 when streaming, b = position),
    // 3 seek to b (false = failed), 2 consumed up to b.
    virtual bool StreamControl(int command, u64* a, u64* b, u64* c) = 0;

protected:
    ~FlashProgAPI() = default;
};
