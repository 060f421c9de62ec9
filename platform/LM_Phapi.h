// Programmer services: the error exits every component uses, event-log
// output, the object pool in which the algorithm object, the FPGA interface
// and the bad-block scheme live, the active-socket mask, per-socket failure
// records, controller-board detection with the FPGA bus wait states, and small
// FPGA register operations.
//
// One global instance, theLM_Phapi, plus static members, set up lazily: a
// caller runs theLM_Phapi.Initialize() while LM_Phapi::m_initialized is
// false. Initialising needs the host interface that VTAlgorithm::ProgApiPtrSet
// registers through LMRegisterAPI. Errors name the file "..\LM_Phapi".
#pragma once

#include "AlgorithmTypes.h"
#include "ProgAPI.h"
#include "Types.h"

class BadBlockMgr;
class VTAlgorithm;

// The last failure the engine reported for one socket.
struct SocketFailStatus {
    AlgorithmTypes::DEV_OP_E op;
    u64 address;
};

class LM_Phapi {
public:
    static constexpr int MAX_SOCKET_NUM = 4;

    // Object pool: 14,336 bytes in 4-byte aligned blocks on the 32-bit board.
    // A 64-bit build aligns blocks to its pointers and scales the pool by the
    // pointer size, so the same objects (whose pointer members double) fit.
    static constexpr unsigned kPoolAlign = sizeof(void*) < 4 ? 4 : unsigned(sizeof(void*));
    static constexpr unsigned kPoolBytes = 14336u / 4u * kPoolAlign;
    // 14 block boundaries: at most 13 blocks are live at once.
    static constexpr int kPoolBoundaries = 14;
    static constexpr int kMaxInitCallbacks = 10;
    static constexpr unsigned kQxPrintfBytes = 1000;
    // Event-log lines are posted in pieces of at most this many characters.
    static constexpr unsigned kEventLogPiece = 85;

    // Wait states 8, board type 0, every register and port word 0, debug flag
    // false, failure records cleared.
    LM_Phapi();

    // Reads the FPGA register and host port addresses, detects the controller
    // board (error 37 when neither chip select holds the FPGA), reads
    // "Debug Messages in Eventlog", clears the failure records and runs the
    // registered callbacks. Without a registered host it does nothing.
    void Initialize();

    // Registers the host's interface (null is ignored) and initialises.
    static void LMRegisterAPI(FlashProgAPI* api);
    // Records the scheme object.
    static void RegisterAPI(BadBlockMgr* scheme);

    // Initialises when needed, then the host's ExceptionThrow with the
    // arguments unchanged (message may be null). Needs a registered host.
    [[noreturn]] static void ExcErrorMsg(u32 code, u16 line, const char* file, const char* message);
    // With a registered host, the host's ExceptionThrow; without one, only a
    // trace "Error at %s line %d: %s\n" ("Error at %s line %d\n" for a null
    // message), and it returns.
    static void ExceptionThrow(u32 code, u16 line, const char* file, const char* message);

    // Bits 12-15 of FPGA register 6: bit i = socket index i. The caller has
    // run Initialize.
    static u8 ActiveDUTMaskGet();

    // Last-in first-out object pool. A block is aligned to kPoolAlign; size 0
    // counts as 1. Error 31 when 13 blocks are live or the block does not fit;
    // after an error that was only traced (no host yet) the answer is null.
    static void* AlignedBufGet(unsigned size);
    // Releases the newest block, whatever the argument.
    static void AlignedBufFree(void* block);
    static int AlignedBufLiveCount();

    // Stores op and address in the record of every socket index of the mask.
    static void SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, u8 socketMask, u64 address);
    // Every record becomes {NONE, 0}.
    static void SocketFailStatusClear();
    // Reads one record; error 32 for a socket index outside 0-3.
    static void SocketFailStatusGet(int socket, AlgorithmTypes::DEV_OP_E* op, u64* address);

    // Sets the FPGA bus wait states (0-15) in the chip select's option
    // register; -1 restores the value found at Initialize.
    static void SetFPGAAccessWS(int waitStates);
    static void SetNandLegacyMode(bool on);

    // Posts a text to the host's event log: one post per line (line feed,
    // else carriage return, breaks; a carriage return before a line feed
    // belongs to the break), empty lines left out, long lines in pieces of
    // kEventLogPiece characters.
    static void Post2EvtLog(const char* text);

    // Register services the engine does not call.
    static u16 FPGAVerGet();
    static void EnableHWByteSwap(bool on);
    static void EnableAddressShift(bool on);
    static void Set32BitAddressShift(int mode);
    static void SetGNGWSBit(bool on);
    static void SetGangSktMode(u16 socketMask);
    static void SetSingleSktMode(u16 socket);
    static bool ActiveReadDUTGet(int* socket);
    static u8 ActiveSocketMaskGet();
    static bool ActiveReadSocketGet(int* socket);
    static void OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E frequency);
    static void ScopePinSet(bool on);
    static u32 SingleSktBaseAddrGet();
    static u32 GangSktBaseAddrGet();
    // Milliseconds of the system clock, carried over its 32-bit wrap.
    static u32 ClockMS();
    // Adds a function that Initialize runs; at most kMaxInitCallbacks.
    static void InitCallbackSet(void (*callback)());
    // Formats into a 1,000-byte buffer; to the event log when initialised and
    // "Debug Messages in Eventlog" is set, else to the debug print. Answers
    // the formatted length.
    static int qx_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void AddMallocInfo(void* pointer, int line, const char* file);
    static void RemoveMallocInfo(void* pointer);
    static void DumpMallocInfo();
    static int MallocInfoCount();

    // Registered host interface; null until LMRegisterAPI.
    static FlashProgAPI* m_flashapi_p;
    static bool m_initialized;
    // The bad-block scheme (BadBlockMgr::Initialize sets it).
    static BadBlockMgr* m_BBMgr_p;
    static VTAlgorithm* m_VTAlg_p;

    int m_SavedFPGAWaitStates;
    int m_BoardType;  // kBoardUnknown, kBoardFpgaOnCs3, kBoardFpgaOnCs0
    u32 m_SktCtrlReg_p;
    u32 m_Reg5_p;
    u32 m_Reg8_p;
    u32 m_OscFreqReg_p;
    u32 m_Reg26_p;
    u32 m_FPGAVerReg_p;
    u32 m_ScopeReg_p;
    u32 m_SingleSktBase;
    u32 m_GangSktBase;
    u32 m_CompareDataPort;
    u32 m_CompareMaskPort;
    bool m_bDebugToEventLog;
    SocketFailStatus m_SocketFail[MAX_SOCKET_NUM];

    enum BOARD_TYPE_E { kBoardUnknown = 0, kBoardFpgaOnCs3 = 1, kBoardFpgaOnCs0 = 2 };

private:
    static void ResetStatics();
    friend void _STI__AddMallocInfo();
};

extern LM_Phapi theLM_Phapi;

// The programmer services' static initialiser: constructs theLM_Phapi afresh
// and empties the services' statics (host, pool, callbacks, allocation list),
// so the module can be started again.
void _STI__AddMallocInfo();

// C-callable services; each initialises the services when needed.
extern "C" {
[[noreturn]] void ExcErrorMsg(u32 code, u16 line, const char* file, const char* message);
u8 ActiveDUTMaskGet();
u8 ActiveSocketMaskGet();
void ScopePinSet(bool on);
int SysEvtChk();
u32 SingleSktBaseAddrGet();
u32 GangSktBaseAddrGet();
}
