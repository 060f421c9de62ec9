// The engine's one way to the programmer's NAND programming FPGA: finds the
// FPGA's registers through the host, recognises the FPGA generation, checks
// its registers and block RAM, sets up the NAND control lines, drives chip
// enable, CLE and ALE, writes command, address and data cycles to every socket
// at once and compares read data with per-socket miscompare bits. The page
// engine (SM_ operations) and the streamed mass-storage mode (KT_ and SD_
// operations) of the faster FPGAs belong to the same class.
//
// Every register access goes through RegAccess.h. Register members hold bus
// addresses and are the class's own: the engine reaches the FPGA only
// through the operations below. Errors go to the host's ExceptionThrow with
// the file "..\NANDAPI" and do not return.
#pragma once

#include "AlgorithmTypes.h"
#include "PinNames.h"
#include "ProgAPI.h"
#include "Types.h"

// Parameters of the page engine, filled by the engine before each power-up.
struct NAND_API_PARMS {
    u32 m_PageSize;         // words per page, spare area included
    u32 m_NumAddrBytes;     // address cycles, 3 to 5
    u32 m_DataWidth;        // 8 or 16
    u32 m_WaitStates;       // page-engine wait states (0-7 used)
    bool m_TwoByteReadCmd;  // reads need the confirm command 0x30
    u32 m_uSdelayBusyPoll;  // delay before the busy poll, microseconds
};

struct FpgaGeneration;  // one FPGA generation's version range and set-up (NANDAPI.cpp)

class NANDHardwareAPI {
public:
    // Size of the streamed FPGA's mass-storage block-RAM window.
    static constexpr u32 KT_PAGE_RAM_SIZE = 0x4800;

    // Builds an object in a block of the programmer services' object pool;
    // DeleteObj destroys it in place and gives the block back.
    static NANDHardwareAPI* CreateObj();
    void DeleteObj();

    NANDHardwareAPI();
    virtual ~NANDHardwareAPI();

    // --- set-up, identity and self-tests ---------------------------------

    // Finds the registers, reads the FPGA identity and, on FPGAs with a page
    // engine, runs the register and block-RAM tests. 1 without a host, else 0.
    int Initialize(FlashProgAPI* flashApi, bool legacy);
    // Sets up the five NAND control lines (and the host's pin drivers).
    void InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle);
    void SetFPGADefaults();
    void RestoreHWDefaults();
    void FPGARegisterTest();
    void FPGATest_BRAM();

    bool SpeedUpInstalled() const { return m_bSpeedUp; }
    bool IsDUTSpecificCESupported() const { return m_bSpeedUp && m_FPGARevision >= 5; }
    bool IsKTSupported() const { return m_KTLevel >= 2; }

    [[noreturn]] void ExceptionThrow(u32 code, u16 line, const char* file, const char* message);

    // --- pins and plain data paths ---------------------------------------

    void PinSet(PIN_NAME_E pin, PIN_LEVEL_E level);
    void SetCLE(bool on);
    void SetALE(bool on);
    // One write cycle of `value` on the gang data port (every enabled socket).
    void GangWrite(u16 value);
    // One read cycle of the gang data port.
    u16 GangRead();
    // One read cycle of the single-socket data port.
    u16 SingleSocketRead();
    // Up to `count` gang reads, ending after the first that is not zero (a
    // socket differs): answers the reads made, the last in `differing`.
    u32 GangReadUntilDiffers(u32 count, u16& differing);
    // `count` read cycles of the single-socket data port into `words`.
    void SingleSocketReadRun(u16* words, u32 count);
    // One cycle in which each socket index gets its own word, through the
    // per-socket registers and the override: a data cycle, or an address
    // cycle with `ale`. With `maskInterrupts` external interrupts stay
    // masked from the registers' set-up to their restore.
    void PerSocketCycle(const u16 perSocket[MAX_SOCKETS], bool ale, bool maskInterrupts);
    // One read cycle compared with a word of each socket index's own: the
    // sockets whose data differ (bit s = socket index s).
    u16 PerSocketCompare(const u16 expected[MAX_SOCKETS]);
    // One address cycle that carries a different byte on each socket index.
    void AddrWriteSet(u16 addr0, u16 addr1, u16 addr2, u16 addr3);
    void AddrWriteSet(const u16 addr[MAX_SOCKETS]) { AddrWriteSet(addr[0], addr[1], addr[2], addr[3]); }
    void SetDataPins(u16 value, bool write);
    void ExtPinSet(PIN_NAME_E line, PIN_LEVEL_E level, u8 socketMask);
    void ExtPinEnable(bool enable);

    // Gang writes: one bus cycle per byte or word on every enabled socket.
    void DataWriteBuff8(const u8* data, u32 count);
    void DataWriteBuff16(const u16* data, u32 count);
    // Gang compares: the OR of the per-socket miscompare bits of every cycle.
    u16 DataCompareBuff8(const u8* expected, u32 count);
    u16 DataCompareBuff16(const u16* expected, u32 count);
    // Counting compares: the sockets whose bit errors exceed `limit`; with
    // `results` (four words), results[s] = index | count << 24 where socket
    // s passed the limit.
    u16 DataCompareBuff8(const u8* expected, u32 count, int limit, u32* results);
    u16 DataCompareBuff16(const u16* expected, u32 count, int limit, u32* results);

    // --- page engine -------------------------------------------------------

    void SM_InitNandParameters(NAND_API_PARMS* parms);
    void SM_Clear();
    void SM_SetNandAddr(u32 a0, u32 a1, u32 a2, u32 a3, u32 a4, bool secondBank);
    void SM_SetNandAddr(const u32 words[5], bool secondBank) {
        SM_SetNandAddr(words[0], words[1], words[2], words[3], words[4], secondBank);
    }
    void SM_SetInterleavedVerify(bool on);
    void SM_SetSwitchMask(int multiplexer, int input);
    void SM_ResetSwitchMask();
    void KT_DataInputSel(int input);
    void KT_SetBRAM_Mux(int multiplexer);
    void CopyData2BRAM(const u8* source, bool secondBuffer, u32 bytes);
    void SM_DataWriteBuff8(u32 words, bool spare);
    u32 SM_DataCompareBuff8(u32 words, bool spare, bool interleaved);
    u8 SM_ProgData_GetResult();
    u8 SM_VerData_GetResult();
    // The last compare's bit errors, four bits per socket index.
    u32 SM_BitErrorsGet();

    // --- streamed mass-storage mode ---------------------------------------

    void KT_StartOp(AlgorithmTypes::DEV_OP_E op, u32 count, u32 byteOffset, bool interleaved, bool setCount,
                    bool spare);
    void KT_CopyBRAMBuffer(void* destination, u32 nBytes, u32 byte_addr, bool setCount);
    void KT_MassStorageSetBRAMAddr(u32 address);
    void KT_MassStorageSetAddrWrapMode(int on);
    int KT_MassStorageGetCurrentBRAMBuffer();
    void KT_Reset();
    void SD_MassStorageSetNumPages(int pages);
    void SD_MassStorageLoad(int pages);
    void SD_MassStorageLoad(bool secondHalf);
    void SD_MassStorageWaitDone();

private:
    // Tests look at what set-up found through a class of their own.
    friend class NANDHardwareAPIProbe;

    // --- members, in the FPGA interface's record order --------------------
    u32 m_SingleSktBase_p = 0;
    u32 m_GangDataPort_p = 0;
    u32 m_CompareDataPort_p = 0;
    u32 m_CtrlReg_p = 0;                    // register 4, 32-bit
    u32 m_DutAddrReg_p[MAX_SOCKETS] = {};   // registers 0-3
    u32 m_DutDataReg_p[MAX_SOCKETS] = {};   // registers 13-16
    u32 m_DutAddrEnReg_p = 0;               // register 7
    u32 m_Reg26_p = 0;
    u32 m_Reg21_p = 0;
    u32 m_Reg8_p = 0;                       // 32-bit
    u32 m_Reg9_p = 0;
    u32 m_Reg5_p = 0;
    u32 m_ExtPinReg_p = 0;                  // 32-bit
    u32 m_FPGA_BRAM_p = 0;
    u32 m_SM_AddrRegs_p = 0;
    u32 m_FPGA_BRAM3_p = 0;
    u32 m_SM_CTRL_REG = 0;
    u32 m_SM_COUNT_REG = 0;
    u32 m_SM_START_ADDR_REG = 0;
    u32 m_SM_SwitchMaskReg_p[3] = {};
    u32 m_SM_RegA0_p = 0;
    u32 m_SM_COMP_Q_REG = 0;
    u32 m_SM_BitErrReg_p = 0;
    u32 m_SM_BUSYWAIT_REG = 0;
    u32 m_MS_CtrlReg_p = 0;
    u32 m_MS_Reg_p[8] = {};
    u32 m_KT_BRAMAddrReg_p = 0;
    u32 m_KT_BRAMOffsetReg_p = 0;
    u32 m_SpareBRAMSize = 0;
    u32 m_DataMask = 0;
    u32 m_SwitchMask1 = 0;
    u32 m_SwitchMask2 = 0;
    u32 m_BRAMPageSize = 0;
    u32 m_ALEBit = 0;
    u32 m_CLEBit = 0;
    FlashProgAPI* m_FlashAPI_p = nullptr;
    PIN_NAME_E m_pinCE = PIN_NAME_E(0);
    PIN_NAME_E m_pinWE = PIN_NAME_E(0);
    PIN_NAME_E m_pinOE = PIN_NAME_E(0);
    PIN_NAME_E m_pinALE = PIN_NAME_E(0);
    PIN_NAME_E m_pinCLE = PIN_NAME_E(0);
    u16 m_FPGAVersion = 12;
    u8 m_FPGARevision = 0;
    u8 m_KTLevel = 0;
    u8 m_DataWidth = 8;
    bool m_bLegacy = false;
    bool m_bSpeedUp = false;

    u32 RegisterPage() const { return m_CtrlReg_p & 0xFFFF0000u; }
    bool IsStreamedFpga() const { return m_KTLevel > 0; }
    u32 SecondBRAMBuffer() const;
    void SetBits32(u32 reg, u32 bits);
    void ClearBits32(u32 reg, u32 bits);
    void SetBits16(u32 reg, u16 bits);
    void ClearBits16(u32 reg, u16 bits);
    void PostFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void SetUpGeneration(const FpgaGeneration& generation, u32 registerPage);
    u32 MassStorageCtrlRead() const;
    void MassStorageCtrlWrite(u32 value);
    void ResetPulse();
    u8 PageEngineTimeoutResult(u32 status, const char* smTimeout, const char* dutTimeout, const char* unexpected);
};

// The control-register bit of FPGA line `pin` (0xA0-0xBF), else 0.
u32 GetAdxRegValue(PIN_NAME_E pin);
