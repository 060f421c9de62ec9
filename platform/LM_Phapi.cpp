#include "LM_Phapi.h"

#include "ModuleNames.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "RegAccess.h"
#include "ose.h"

namespace {

const char kFile[] = "..\\LM_Phapi";

// Register 6
constexpr u16 kActiveSocketsShift = 12;
constexpr u16 kActiveSocketsMask = 0xF000;
constexpr u16 kHwByteSwap = 0x800;
constexpr u16 kReadSocketShift = 8;
constexpr u16 kReadSocketMask = 0x300;
// Register 5
constexpr u16 kSingleSocketRead = 0x200;
constexpr u16 kGngWaitStateBit = 0x80;
constexpr u16 kOscOutputOn = 0x1000;
// Register 8
constexpr u32 kOscOff = 0x80000000u;
// Register 21
constexpr u32 kOscFreqShift = 16;
constexpr u32 kOscFreqMask = 0x00FF0000u;
// Register 26
constexpr u16 kNandLegacyMode = 0x10;
constexpr u16 kAddressShift = 0x2;
constexpr u16 kAddressShift32 = 0x400;
// Scope register, in the 64 KB page of register 6
constexpr u32 kScopeRegOffset = 0xC;
constexpr u16 kScopePin = 0x80;

// MPC850 memory controller, in the internal register block.
constexpr u32 kImmrBaseMask = 0xFFFF0000u;
constexpr u32 kBR0 = 0x100;
constexpr u32 kOR0 = 0x104;
constexpr u32 kBR3 = 0x118;
constexpr u32 kOR3 = 0x11C;
constexpr u32 kBankBaseMask = 0xFFF00000u;
constexpr u32 kFpgaBankBase = 0xFA400000u;
constexpr u32 kWaitStateShift = 4;
constexpr u32 kWaitStateMask = 0xF0;
constexpr u32 kOR3PatchBit = 0x8000;

// The object pool and its block boundaries.
alignas(LM_Phapi::kPoolAlign) u8 PsHeapBuff[LM_Phapi::kPoolBytes];
u8* pPsElements[LM_Phapi::kPoolBoundaries];
int pPSCurPtrNum = 0;

void (*InitializeCallBacks[LM_Phapi::kMaxInitCallbacks])();
int nNumInitCB = 0;

struct MallocRecord {
    void* pointer;
    int line;
    const char* file;
};
std::vector<MallocRecord> MallocInfo;

char qxBuffer[LM_Phapi::kQxPrintfBytes];

// ClockMS: last clock value seen and the milliseconds added for wraps.
u32 clockLastUs = 0;
u32 clockWrapMs = 0;

u32 ImmrRegister(u32 offset) { return (IoImmrGet() & kImmrBaseMask) + offset; }

void Modify16(u32 address, u16 clear, u16 set) {
    IoWrite16(address, u16((IoRead16(address) & ~clear) | set));
}

void Modify32(u32 address, u32 clear, u32 set) { IoWrite32(address, (IoRead32(address) & ~clear) | set); }

std::uintptr_t RoundUp(std::uintptr_t value) { return (value + LM_Phapi::kPoolAlign - 1) & ~std::uintptr_t(LM_Phapi::kPoolAlign - 1); }

}  // namespace

LM_Phapi theLM_Phapi;

FlashProgAPI* LM_Phapi::m_flashapi_p = nullptr;
bool LM_Phapi::m_initialized = false;
BadBlockMgr* LM_Phapi::m_BBMgr_p = nullptr;
VTAlgorithm* LM_Phapi::m_VTAlg_p = nullptr;

LM_Phapi::LM_Phapi()
    : m_SavedFPGAWaitStates(8),
      m_BoardType(kBoardUnknown),
      m_SktCtrlReg_p(0),
      m_Reg5_p(0),
      m_Reg8_p(0),
      m_OscFreqReg_p(0),
      m_Reg26_p(0),
      m_FPGAVerReg_p(0),
      m_ScopeReg_p(0),
      m_SingleSktBase(0),
      m_GangSktBase(0),
      m_CompareDataPort(0),
      m_CompareMaskPort(0),
      m_bDebugToEventLog(false),
      m_SocketFail{} {
    for (SocketFailStatus& record : m_SocketFail) record = SocketFailStatus{AlgorithmTypes::NONE, 0};
}

void LM_Phapi::ResetStatics() {
    m_flashapi_p = nullptr;
    m_initialized = false;
    m_BBMgr_p = nullptr;
    m_VTAlg_p = nullptr;
    pPSCurPtrNum = 0;
    for (u8*& boundary : pPsElements) boundary = nullptr;
    for (auto& callback : InitializeCallBacks) callback = nullptr;
    nNumInitCB = 0;
    MallocInfo.clear();
    clockLastUs = 0;
    clockWrapMs = 0;
}

void _STI__AddMallocInfo() {
    theLM_Phapi = LM_Phapi();
    LM_Phapi::ResetStatics();
}

void LM_Phapi::Initialize() {
    FlashProgAPI* host = m_flashapi_p;
    if (!host) return;  // nothing to ask yet: a later call initialises
    m_SktCtrlReg_p = host->FPGARegAddrGet(FpgaReg::SOCKET_CTRL);
    m_Reg5_p = host->FPGARegAddrGet(FpgaReg::REG5);
    m_Reg26_p = host->FPGARegAddrGet(FpgaReg::REG26);
    m_FPGAVerReg_p = host->FPGARegAddrGet(FpgaReg::VERSION);
    m_ScopeReg_p = (m_SktCtrlReg_p & 0xFFFF0000u) + kScopeRegOffset;
    m_SingleSktBase = host->SingleSktBaseGet();
    m_GangSktBase = host->GangDataPortGet();
    m_CompareDataPort = host->CompareDataPortGet();
    m_CompareMaskPort = host->CompareMaskPortGet();
    m_Reg8_p = host->FPGARegAddrGet(FpgaReg::REG8);
    m_OscFreqReg_p = host->FPGARegAddrGet(FpgaReg::TIMING);

    if ((IoRead32(ImmrRegister(kBR3)) & kBankBaseMask) == kFpgaBankBase) {
        m_BoardType = kBoardFpgaOnCs3;
        m_SavedFPGAWaitStates = int((IoRead32(ImmrRegister(kOR3)) & kWaitStateMask) >> kWaitStateShift);
    } else if ((IoRead32(ImmrRegister(kBR0)) & kBankBaseMask) == kFpgaBankBase) {
        m_BoardType = kBoardFpgaOnCs0;
        m_SavedFPGAWaitStates = int((IoRead32(ImmrRegister(kOR0)) & kWaitStateMask) >> kWaitStateShift);
    } else {
        m_BoardType = kBoardUnknown;
        ExceptionThrow(ERR_BOARD, __LINE__, kFile, "unable to determine Controller Board type");
    }

    u32 debugToEventLog = 0;
    if (host->SpecialFeatureGet("Debug Messages in Eventlog", &debugToEventLog))
        m_bDebugToEventLog = debugToEventLog != 0;

    SocketFailStatusClear();
    m_initialized = true;

    for (int i = 0; i < nNumInitCB; ++i) {
        dbgprintf("LM_Phapi: InitializeCallBack_%i\n", i);
        InitializeCallBacks[i]();
    }
}

void LM_Phapi::LMRegisterAPI(FlashProgAPI* api) {
    if (!api) return;
    m_flashapi_p = api;
    if (!m_initialized) theLM_Phapi.Initialize();
}

void LM_Phapi::RegisterAPI(BadBlockMgr* scheme) { m_BBMgr_p = scheme; }

void LM_Phapi::ExcErrorMsg(u32 code, u16 line, const char* file, const char* message) {
    if (!m_initialized) theLM_Phapi.Initialize();
    if (m_flashapi_p) m_flashapi_p->ExceptionThrow(code, line, file, message);
    // No host to unwind to: callers raise errors only after the host registered.
    ExceptionThrow(code, line, file, message);
    std::abort();
}

void LM_Phapi::ExceptionThrow(u32 code, u16 line, const char* file, const char* message) {
    if (m_flashapi_p) m_flashapi_p->ExceptionThrow(code, line, file, message);
    if (message)
        dbgprintf("Error at %s line %d: %s\n", file, int(line), message);
    else
        dbgprintf("Error at %s line %d\n", file, int(line));
}

extern "C" void ExcErrorMsg(u32 code, u16 line, const char* file, const char* message) {
    LM_Phapi::ExcErrorMsg(code, line, file, message);
}

u8 LM_Phapi::ActiveDUTMaskGet() {
    return u8((IoRead16(theLM_Phapi.m_SktCtrlReg_p) & kActiveSocketsMask) >> kActiveSocketsShift);
}

// ---- object pool ----

void* LM_Phapi::AlignedBufGet(unsigned size) {
    u8* const poolEnd = PsHeapBuff + kPoolBytes;
    if (pPSCurPtrNum == 0)
        pPsElements[0] = PsHeapBuff + (RoundUp(reinterpret_cast<std::uintptr_t>(PsHeapBuff)) -
                                       reinterpret_cast<std::uintptr_t>(PsHeapBuff));
    if (pPSCurPtrNum >= kPoolBoundaries - 1) {
        ExceptionThrow(ERR_OBJECT_BUFFER, __LINE__, kFile, "too many elements allocated");
        return nullptr;
    }
    const unsigned requested = size;
    if (size == 0) size = 1;
    u8* start = pPsElements[pPSCurPtrNum];
    std::uintptr_t room = std::uintptr_t(poolEnd - start);
    // Rounded in offsets from the pool, so no pointer leaves the pool.
    std::uintptr_t end = RoundUp(std::uintptr_t(start - PsHeapBuff) + size);
    if (size > room || end > kPoolBytes) {
        char text[48];
        std::snprintf(text, sizeof text, "unable to alloc %d bytes", int(requested));
        ExceptionThrow(ERR_OBJECT_BUFFER, __LINE__, kFile, text);
        return nullptr;
    }
    ++pPSCurPtrNum;
    pPsElements[pPSCurPtrNum] = PsHeapBuff + end;
    return start;
}

void LM_Phapi::AlignedBufFree(void*) {
    if (pPSCurPtrNum > 0) --pPSCurPtrNum;
}

int LM_Phapi::AlignedBufLiveCount() { return pPSCurPtrNum; }

// ---- failure records ----

void LM_Phapi::SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, u8 socketMask, u64 address) {
    for (int socket = 0; socket < MAX_SOCKET_NUM; ++socket)
        if (socketMask & (1u << socket)) theLM_Phapi.m_SocketFail[socket] = SocketFailStatus{op, address};
}

void LM_Phapi::SocketFailStatusClear() {
    for (SocketFailStatus& record : theLM_Phapi.m_SocketFail) record = SocketFailStatus{AlgorithmTypes::NONE, 0};
}

void LM_Phapi::SocketFailStatusGet(int socket, AlgorithmTypes::DEV_OP_E* op, u64* address) {
    if (socket < 0) ExcErrorMsg(ERR_ASSERT, __LINE__, kFile, "assert failed: nDUT>=0");
    if (socket >= MAX_SOCKET_NUM) ExcErrorMsg(ERR_ASSERT, __LINE__, kFile, "assert failed: nDUT<MAX_SOCKET_NUM");
    if (op) *op = theLM_Phapi.m_SocketFail[socket].op;
    if (address) *address = theLM_Phapi.m_SocketFail[socket].address;
}

// ---- controller board ----

void LM_Phapi::SetFPGAAccessWS(int waitStates) {
    LM_Phapi& self = theLM_Phapi;
    if (self.m_BoardType == kBoardUnknown) {
        ExceptionThrow(ERR_BOARD, __LINE__, kFile, "unknown Controller Board type");
        return;
    }
    if (waitStates == -1) {
        waitStates = self.m_SavedFPGAWaitStates;
        if (waitStates < 0 || waitStates > 15) {
            ExceptionThrow(ERR_ARGUMENT_RANGE, __LINE__, kFile, nullptr);
            return;
        }
    } else if (waitStates < 0 || waitStates > 15) {
        ExceptionThrow(ERR_ARGUMENT_RANGE, __LINE__, kFile, nullptr);
        return;
    }
    u32 optionRegister = ImmrRegister(self.m_BoardType == kBoardFpgaOnCs3 ? kOR3 : kOR0);
    Modify32(optionRegister, kWaitStateMask, u32(waitStates) << kWaitStateShift);
    if (self.m_BoardType == kBoardFpgaOnCs3 && (IoRead32(optionRegister) & kOR3PatchBit)) {
        dbgprintf("LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n");
        Modify32(optionRegister, kOR3PatchBit, 0);
    }
}

void LM_Phapi::SetNandLegacyMode(bool on) {
    Modify16(theLM_Phapi.m_Reg26_p, kNandLegacyMode, on ? kNandLegacyMode : 0);
}

// ---- event log ----

namespace {

bool IsBreak(char c) { return c == '\n' || c == '\r'; }

void PostLine(FlashProgAPI* host, const char* line, size_t length) {
    char piece[LM_Phapi::kEventLogPiece + 1];
    while (length > LM_Phapi::kEventLogPiece) {
        std::memcpy(piece, line, LM_Phapi::kEventLogPiece);
        piece[LM_Phapi::kEventLogPiece] = '\0';
        host->EventLogPost(piece);
        line += LM_Phapi::kEventLogPiece;
        length -= LM_Phapi::kEventLogPiece;
    }
    std::vector<char> rest(line, line + length);
    rest.push_back('\0');
    host->EventLogPost(rest.data());
}

}  // namespace

void LM_Phapi::Post2EvtLog(const char* text) {
    if (!text) return;
    if (!m_initialized) theLM_Phapi.Initialize();
    FlashProgAPI* host = m_flashapi_p;
    if (!host) return;
    std::vector<char> copy(text, text + std::strlen(text) + 1);
    char* lineStart = copy.data();
    for (;;) {
        char* lineBreak = std::strchr(lineStart, '\n');
        if (!lineBreak) lineBreak = std::strchr(lineStart, '\r');
        char* lineEnd = lineBreak ? lineBreak : lineStart + std::strlen(lineStart);
        // A carriage return just before the line feed belongs to the break.
        while (lineBreak && lineEnd > lineStart && lineEnd[-1] == '\r') --lineEnd;
        char* next = lineBreak;
        if (lineBreak)
            while (IsBreak(*next)) ++next;
        size_t length = size_t(lineEnd - lineStart);
        if (length > 0) PostLine(host, lineStart, length);
        if (!lineBreak) break;
        lineStart = next;
    }
}

// ---- register services the engine does not call ----

u16 LM_Phapi::FPGAVerGet() { return u16(IoRead32(theLM_Phapi.m_FPGAVerReg_p)); }

void LM_Phapi::EnableHWByteSwap(bool on) {
    Modify16(theLM_Phapi.m_SktCtrlReg_p, kHwByteSwap, on ? kHwByteSwap : 0);
}

void LM_Phapi::EnableAddressShift(bool on) {
    if (!(IoRead16(theLM_Phapi.m_SktCtrlReg_p) & kHwByteSwap)) on = !on;
    Modify16(theLM_Phapi.m_Reg26_p, kAddressShift, on ? kAddressShift : 0);
}

void LM_Phapi::Set32BitAddressShift(int mode) {
    u16 set = mode == 1 ? kAddressShift32 : mode == 0 ? kAddressShift : 0;
    Modify16(theLM_Phapi.m_Reg26_p, kAddressShift32 | kAddressShift, set);
}

void LM_Phapi::SetGNGWSBit(bool on) { Modify16(theLM_Phapi.m_Reg5_p, kGngWaitStateBit, on ? kGngWaitStateBit : 0); }

void LM_Phapi::SetGangSktMode(u16 socketMask) {
    if (socketMask > 15) {
        ExceptionThrow(ERR_ARGUMENT_RANGE, __LINE__, kFile, nullptr);
        return;
    }
    Modify16(theLM_Phapi.m_Reg5_p, kSingleSocketRead, 0);
    Modify16(theLM_Phapi.m_SktCtrlReg_p, kActiveSocketsMask, u16(socketMask << kActiveSocketsShift));
}

void LM_Phapi::SetSingleSktMode(u16 socket) {
    if (socket > 4) {
        ExceptionThrow(ERR_ARGUMENT_RANGE, __LINE__, kFile, nullptr);
        return;
    }
    Modify16(theLM_Phapi.m_Reg5_p, 0, kSingleSocketRead);
    u16 set = 0;
    if (socket >= 1) {
        u16 d = u16(socket - 1);
        set = u16(d << kReadSocketShift | 1u << (kActiveSocketsShift + d));
    }
    Modify16(theLM_Phapi.m_SktCtrlReg_p, kReadSocketMask | kActiveSocketsMask, set);
}

bool LM_Phapi::ActiveReadDUTGet(int* socket) {
    if (socket) *socket = int((IoRead16(theLM_Phapi.m_SktCtrlReg_p) & kReadSocketMask) >> kReadSocketShift) + 1;
    return (IoRead16(theLM_Phapi.m_Reg5_p) & kSingleSocketRead) != 0;
}

u8 LM_Phapi::ActiveSocketMaskGet() {
    u8 mask = ActiveDUTMaskGet();
    return u8((mask & 1) << 3 | (mask & 2) << 1 | (mask & 4) >> 1 | (mask & 8) >> 3);
}

bool LM_Phapi::ActiveReadSocketGet(int* socket) {
    int dut = 0;
    bool single = ActiveReadDUTGet(&dut);
    if (socket) *socket = 5 - dut;
    return single;
}

void LM_Phapi::OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E frequency) {
    LM_Phapi& self = theLM_Phapi;
    if (on) {
        Modify32(self.m_Reg8_p, kOscOff, 0);
        Modify32(self.m_OscFreqReg_p, kOscFreqMask, (u32(frequency) << kOscFreqShift) & kOscFreqMask);
        Modify16(self.m_Reg5_p, 0, kOscOutputOn);
    } else {
        Modify16(self.m_Reg5_p, kOscOutputOn, 0);
        Modify32(self.m_Reg8_p, 0, kOscOff);
    }
}

void LM_Phapi::ScopePinSet(bool on) { Modify16(theLM_Phapi.m_ScopeReg_p, kScopePin, on ? kScopePin : 0); }

u32 LM_Phapi::SingleSktBaseAddrGet() { return theLM_Phapi.m_SingleSktBase; }

u32 LM_Phapi::GangSktBaseAddrGet() { return theLM_Phapi.m_GangSktBase; }

u32 LM_Phapi::ClockMS() {
    // The system clock counts microseconds in 32 bits; each wrap adds
    // 2^32 us, taken as 4,294,967 ms.
    u32 nowUs = u32(std::clock());
    if (nowUs < clockLastUs) clockWrapMs += 4294967u;
    clockLastUs = nowUs;
    return clockWrapMs + nowUs / 1000u;
}

void LM_Phapi::InitCallbackSet(void (*callback)()) {
    if (nNumInitCB >= kMaxInitCallbacks) {
        dbgprintf("LM_Phapi::InitCallbackSet: Max exceeded\n");
        return;
    }
    InitializeCallBacks[nNumInitCB++] = callback;
}

int LM_Phapi::qx_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(qxBuffer, sizeof qxBuffer, format, args);
    va_end(args);
    if (length < 0) return length;
    if (m_initialized && theLM_Phapi.m_bDebugToEventLog)
        Post2EvtLog(qxBuffer);
    else
        dbgprintf("%s", qxBuffer);
    return length;
}

void LM_Phapi::AddMallocInfo(void* pointer, int line, const char* file) {
    MallocInfo.push_back(MallocRecord{pointer, line, file});
}

void LM_Phapi::RemoveMallocInfo(void* pointer) {
    for (auto it = MallocInfo.begin(); it != MallocInfo.end(); ++it) {
        if (it->pointer == pointer) {
            MallocInfo.erase(it);
            return;
        }
    }
    dbgprintf("DynPtrArray::Remove: element not in list\n");
}

void LM_Phapi::DumpMallocInfo() {
    dbgprintf("DumpMallocInfo:\n");
    for (const MallocRecord& record : MallocInfo)
        dbgprintf("MALLOC: p=0x%X, %s line %d\n", unsigned(reinterpret_cast<std::uintptr_t>(record.pointer)),
                  record.file ? record.file : "", record.line);
}

int LM_Phapi::MallocInfoCount() { return int(MallocInfo.size()); }

// ---- C-callable services ----

namespace {
void InitializeWhenNeeded() {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
}
}  // namespace

extern "C" u8 ActiveDUTMaskGet() {
    InitializeWhenNeeded();
    return LM_Phapi::ActiveDUTMaskGet();
}

extern "C" u8 ActiveSocketMaskGet() {
    InitializeWhenNeeded();
    return LM_Phapi::ActiveSocketMaskGet();
}

extern "C" void ScopePinSet(bool on) {
    InitializeWhenNeeded();
    LM_Phapi::ScopePinSet(on);
}

extern "C" int SysEvtChk() {
    InitializeWhenNeeded();
    return LM_Phapi::m_flashapi_p ? LM_Phapi::m_flashapi_p->SysEvtChk() : 0;
}

extern "C" u32 SingleSktBaseAddrGet() {
    InitializeWhenNeeded();
    return LM_Phapi::SingleSktBaseAddrGet();
}

extern "C" u32 GangSktBaseAddrGet() {
    InitializeWhenNeeded();
    return LM_Phapi::GangSktBaseAddrGet();
}
