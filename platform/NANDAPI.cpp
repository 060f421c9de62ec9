/*
 * Drives NAND flash devices in four sockets through memory-mapped FPGA registers. Initialize takes
 * the register addresses from the host object, reads the FPGA version and picks a generation;
 * InitPins then works out the latch bits and switch masks that the later cycles use. Data moves
 * either one bus cycle at a time through the gang port, or a page at a time: a buffer is filled,
 * the page engine is started, and a separate result call polls it. The streamed generation feeds
 * the same engine from mass-storage registers. Failed checks go through ExceptionThrow, and
 * destroying an object that has a host puts the hardware back to its defaults.
 */
#include "NANDAPI.h"

#include "ModuleNames.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "LM_Phapi.h"
#include "RegAccess.h"
#include "ose.h"

namespace {

const char kFile[] = "..\\NANDAPI";


// Register 26: the gang read compares with the per-socket registers.
constexpr u16 kPerSocketCompare = 0x8;

// Offsets in the FPGA register page.
constexpr u32 kSmCtrl = 0x80;
constexpr u32 kSmCount = 0x84;
constexpr u32 kSmStartAddr = 0x88;
constexpr u32 kSmCompQ = 0x8C;
constexpr u32 kSmSwitchMask0 = 0x90;
constexpr u32 kSmRegA0 = 0xA0;
constexpr u32 kSmBitErr = 0xA4;
constexpr u32 kExtPinReg = 0xA8;
constexpr u32 kSmBusyWait = 0xAC;
constexpr u32 kKtBramOffset = 0xB0;
constexpr u32 kKtBramAddr = 0x250;
constexpr u32 kBram1 = 0x10000;
constexpr u32 kAddrBanks = 0x12000;
constexpr u32 kBram3 = 0x14000;
constexpr u32 kKtBram1 = 0x18000;
constexpr u32 kKtBram3 = 0x1A400;
constexpr u32 kSecondBankOffset = 8 * 4;      // address banks are eight words apart
constexpr u32 kOldSecondBufferOffset = 0x1000;  // revision below 4

// Fixed mass-storage registers of the streamed mode.
constexpr u32 kMsCtrlReg = 0xFA800218;
// Entries 1 and 5 take the transfer count, in bytes, when KT_StartOp or KT_CopyBRAMBuffer is asked
// to set it.
constexpr u32 kMsRegs[8] = {0xFA800224, 0xFA800228, 0xFA800230, 0xFA800234,
                            0xFA80023C, 0xFA800240, 0xFA800248, 0xFA80024C};
constexpr u32 kMsWindow = 0xFA824000;

}  // namespace

// The FPGA generations the module knows, by the versions they report. A
// version outside every range gets no banner and the standard paths.
struct FpgaGeneration {
    // Both ends are inclusive, so a generation with a single version repeats it, as 0xF112 does.
    u16 lowestVersion, highestVersion;
    const char* banner;   // event-log line: the version, then the revision
    u16 oldestVersion;    // below it the version is refused (0: any)
    u8 oldestRevision;    // below it the revision is obsolete (0: any)
    bool speedUp;         // has the page engine
    bool streamed;        // the revision is the streamed level; page buffers in the mass-storage window
};

namespace {

// The ranges do not overlap, so the order of the rows does not matter to GenerationOf. A new row
// must keep it that way, because the first match wins.
constexpr FpgaGeneration kFpgaGenerations[] = {
    {0x0000, 0x0FFF, "Using standard FPGA (0x%X)\n", 8, 0, false, false},
    {0xF019, 0xF019, "Using Nandx16 TSOP FPGA (0x%X)\n", 0, 0, false, false},
    {0xF110, 0xF111, "Using Nand accelerated FPGA (0x%X; revision %d)\n", 0, 3, true, false},
    {0xF112, 0xF112, "Using Nand-KT FPGA (0x%X; revision %d)\n", 0, 2, true, true},
};

// 0xF111 falls in the 0xF110 to 0xF111 row, while 0xF113 matches nothing and gives nullptr, which
// Initialize takes as leave to skip the generation set-up.
const FpgaGeneration* GenerationOf(u16 version) {
    for (const FpgaGeneration& generation : kFpgaGenerations)
        if (version >= generation.lowestVersion && version <= generation.highestVersion) return &generation;
    return nullptr;
}

// Control register 4 on a legacy FPGA.
constexpr u32 kLegacyCeBits = 0x0F;
constexpr u32 kLegacyCLE = 0x10;
constexpr u32 kLegacyALE = 0x20;
constexpr u32 kDataDrive = 0x40;

// Page-engine control register.
constexpr u32 kSmBusy = 0x1;
// One bit per socket, in bits 4 to 7. Shifting the status right by four turns them into an
// ordinary socket mask.
constexpr u32 kSmDutTimeouts = 0xF0;
// Covers the busy bit and the four timeout bits together. The result calls wait for the whole byte
// to become zero, so a socket timeout keeps them polling up to the limit.
constexpr u32 kSmStatus = 0xFF;
constexpr u32 kSmStartProgram = 0x100;
constexpr u32 kSmStartInterleavedCompare = 0x200;
constexpr u32 kSmStartCompare = 0x400;
constexpr u32 kSmReset = 0x10000;
constexpr u32 kSmStreamInput = 0x20000;
// Configuration register.
constexpr u32 kCfgTwoByteRead = 0x10;
constexpr u32 kCfgInterleavedVerify = 0x20;
constexpr u32 kCfg8Bit = 0x300;
constexpr u32 kCfg16Bit = 0x400;
// Start-address register.
constexpr u32 kStartSpareBuffer = 0x20000000;

// Mass-storage control register.
constexpr u32 kMsMuxMask = 0xC0000000;
constexpr u32 kMsMux2 = 0x80000000;
constexpr u32 kMsPagesMask = 0x3F000000;
constexpr u32 kMsPagesShift = 24;
constexpr u32 kMsWrap = 0x800000;
constexpr u32 kMsLoad = 0x20000;
constexpr u32 kMsCurrentHalf = 0x4000;
constexpr u32 kMsError1 = 0x800;
constexpr u32 kMsError2 = 0x1000;
constexpr u32 kMsError3 = 0x2000;
constexpr u32 kMsBusy = 0x400;

// These limits count register reads, not time, so the real wait depends on how fast the bus is.
constexpr u32 kProgPolls = 1000001;
constexpr u32 kVerPolls = 100001;
constexpr u32 kMsDonePolls = 750002;
constexpr u32 kTimerTickPolls = 10000000;  // a stopped timer must not hang the module
constexpr u32 kTcn1Offset = 0x99C;

constexpr u32 kBramTestBytes = 16 * 1024;
constexpr u32 kBramTestPatterns[8] = {0x12345678, 0x00000000, 0xFFFFFFFF, 0x55555555,
                                      0xAAAAAAAA, 0x55AA55AA, 0x00FF00FF, 0xFF00FF00};

// Register-test patterns: they keep growing across calls for the life of
// the module, so each run writes values the last one did not.
u16 s_RegTestPatterns[11] = {0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA,
                             0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF};

// Sets the shared services up on first use; later calls cost one flag test. Methods that may run
// before anything else has done so call it first.
void EnsureServices() {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
}

// v & (v - 1) removes the lowest set bit, so the loop runs once per set bit: 0xB goes to 0xA, 0x8,
// 0 and answers 3. Zero answers 0 without entering the loop.
unsigned BitCount(u32 v) {
    unsigned n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}

// Big-endian bus words to and from memory bytes, as the board's processor
// stores them.
void PutBe32(u8* at, u32 v) {
    at[0] = u8(v >> 24);
    at[1] = u8(v >> 16);
    at[2] = u8(v >> 8);
    at[3] = u8(v);
}

}  // namespace

// Pin codes 0xA0 to 0xBF stand for bits 0 to 31 of a register, so 0xB2 gives 1 << 18, or
// 0x00040000. Any other code gives 0, which InitPins takes as an unsupported pin.
u32 GetAdxRegValue(PIN_NAME_E pin) {
    u32 code = u32(pin);
    return code >= 0xA0 && code <= 0xBF ? 1u << (code - 0xA0) : 0;
}

// ---- object life ----------------------------------------------------------

NANDHardwareAPI* NANDHardwareAPI::CreateObj() {
    // The storage comes from the services' aligned allocator and the object is built in place, so
    // it must be released with DeleteObj and not with delete. Callers have to expect nullptr when
    // there is no memory.
    void* block = LM_Phapi::AlignedBufGet(sizeof(NANDHardwareAPI));
    if (!block) return nullptr;
    return new (block) NANDHardwareAPI();
}

void NANDHardwareAPI::DeleteObj() {
    // The destructor has to run first, since it still uses members to restore the hardware. After
    // the next line the object no longer exists, so nothing may touch it.
    this->~NANDHardwareAPI();
    LM_Phapi::AlignedBufFree(this);
}

NANDHardwareAPI::NANDHardwareAPI() = default;

NANDHardwareAPI::~NANDHardwareAPI() {
    // An object that never met a host has nothing to restore.
    if (m_FlashAPI_p) RestoreHWDefaults();
}

// The host's handler gets the error first if there is a host, then the global one. The checks in
// this file have no return after this call, so they count on control not coming back from it.
void NANDHardwareAPI::ExceptionThrow(u32 code, u16 line, const char* file, const char* message) {
    if (m_FlashAPI_p) m_FlashAPI_p->ExceptionThrow(code, line, file, message);
    ::ExcErrorMsg(code, line, file, message);
}

void NANDHardwareAPI::PostFormatted(const char* format, ...) {
    char text[200];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts longer text to 199 characters and still terminates it, so a long message
    // loses its end but does not overrun the buffer.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    LM_Phapi::Post2EvtLog(text);
}

// ---- small register helpers ------------------------------------------------

void NANDHardwareAPI::SetBits32(u32 reg, u32 bits) { IoWrite32(reg, IoRead32(reg) | bits); }
// Like its three siblings this is a read followed by a write, not one atomic step. A change made
// to the register between the two accesses is overwritten with the old value.
void NANDHardwareAPI::ClearBits32(u32 reg, u32 bits) { IoWrite32(reg, IoRead32(reg) & ~bits); }
void NANDHardwareAPI::SetBits16(u32 reg, u16 bits) { IoWrite16(reg, u16(IoRead16(reg) | bits)); }
void NANDHardwareAPI::ClearBits16(u32 reg, u16 bits) { IoWrite16(reg, u16(IoRead16(reg) & ~bits)); }

u32 NANDHardwareAPI::SecondBRAMBuffer() const {
    // The streamed test is needed because SetUpGeneration sets m_FPGARevision to 0 on that FPGA,
    // which would otherwise look like a revision below 4 and pick the wrong address.
    if (m_FPGARevision < 4 && !IsStreamedFpga()) return m_FPGA_BRAM_p + kOldSecondBufferOffset;
    return m_FPGA_BRAM3_p;
}

u32 NANDHardwareAPI::MassStorageCtrlRead() const { return IoRead32(m_MS_CtrlReg_p); }
void NANDHardwareAPI::MassStorageCtrlWrite(u32 value) { IoWrite32(m_MS_CtrlReg_p, value); }

// ---- set-up ----------------------------------------------------------------

int NANDHardwareAPI::Initialize(FlashProgAPI* flashApi, bool legacy) {
    // Must come before every other hardware call, since it fills in the register addresses. A null
    // host returns 1 before any register is touched; success returns 0, and a refused FPGA is
    // reported through ExceptionThrow instead.
    m_bLegacy = legacy;
    m_FlashAPI_p = flashApi;
    if (!flashApi) return 1;
    EnsureServices();

    m_SingleSktBase_p = flashApi->SingleSktBaseGet();
    m_GangDataPort_p = flashApi->GangDataPortGet();
    m_CompareDataPort_p = flashApi->CompareDataPortGet();
    m_CtrlReg_p = flashApi->FPGARegAddrGet(FpgaReg::CTRL);
    for (int i = 0; i < MAX_SOCKETS; ++i) m_DutAddrReg_p[i] = flashApi->FPGARegAddrGet(FpgaReg::DUT_ADDR_0 + i);
    for (int i = 0; i < MAX_SOCKETS; ++i) m_DutDataReg_p[i] = flashApi->FPGARegAddrGet(FpgaReg::DUT_DATA_0 + i);
    m_DutAddrEnReg_p = flashApi->FPGARegAddrGet(FpgaReg::ADDR_OVERRIDE);
    m_Reg26_p = flashApi->FPGARegAddrGet(FpgaReg::REG26);
    m_Reg21_p = flashApi->FPGARegAddrGet(FpgaReg::TIMING);
    m_Reg8_p = flashApi->FPGARegAddrGet(FpgaReg::REG8);
    m_Reg9_p = flashApi->FPGARegAddrGet(FpgaReg::REG9);
    m_Reg5_p = flashApi->FPGARegAddrGet(FpgaReg::REG5);

    // The page-engine addresses are worked out for any FPGA, with or without the engine.
    // m_bSpeedUp, not a zero address, tells whether the engine is there.
    const u32 page = RegisterPage();
    m_ExtPinReg_p = page + kExtPinReg;
    m_FPGA_BRAM_p = page + kBram1;
    m_SM_AddrRegs_p = page + kAddrBanks;
    m_FPGA_BRAM3_p = page + kBram3;
    m_SM_CTRL_REG = page + kSmCtrl;
    m_SM_COUNT_REG = page + kSmCount;
    m_SM_START_ADDR_REG = page + kSmStartAddr;
    for (u32 i = 0; i < 3; ++i) m_SM_SwitchMaskReg_p[i] = page + kSmSwitchMask0 + 4 * i;
    m_SM_RegA0_p = page + kSmRegA0;
    m_SM_COMP_Q_REG = page + kSmCompQ;
    m_SM_BitErrReg_p = page + kSmBitErr;
    m_SM_BUSYWAIT_REG = page + kSmBusyWait;
    m_MS_CtrlReg_p = kMsCtrlReg;
    for (int i = 0; i < 8; ++i) m_MS_Reg_p[i] = kMsRegs[i];
    m_KT_BRAMAddrReg_p = page + kKtBramAddr;
    m_KT_BRAMOffsetReg_p = page + kKtBramOffset;

    // The version is the low half and the revision the top byte: 0x0600F111 reads as version
    // 0xF111, revision 6. Bits 16 to 23 are ignored.
    const u32 identity = IoRead32(flashApi->FPGARegAddrGet(FpgaReg::VERSION));
    m_FPGAVersion = u16(identity & 0xFFFF);
    m_FPGARevision = u8(identity >> 24);
    dbgprintf("FPGA version (0x%X; revision %d)\n", m_FPGAVersion, m_FPGARevision);
    PostFormatted("FPGA version (0x%X; revision %d)\n", m_FPGAVersion, m_FPGARevision);

    // Has to follow the address assignments above, because the streamed generation replaces both
    // page-buffer addresses with its own.
    if (const FpgaGeneration* generation = GenerationOf(m_FPGAVersion)) SetUpGeneration(*generation, page);

    // Comes before the self-test, so the test's bus accesses already run under this setting.
    LM_Phapi::SetFPGAAccessWS(-1);
    if (m_bSpeedUp) FPGARegisterTest();
    return 0;
}

// Names the generation in the event log and refuses a version or revision
// the module cannot drive.
void NANDHardwareAPI::SetUpGeneration(const FpgaGeneration& generation, u32 registerPage) {
    // A limit of 0 lets everything through, since no unsigned version is below it. In the standard
    // range, version 7 is refused and version 8 accepted.
    if (m_FPGAVersion < generation.oldestVersion) {
        PostFormatted("I expect to see a standard FPGA version %u or higher, but this is version 0x%X\n",
                      unsigned(generation.oldestVersion), m_FPGAVersion);
        ExceptionThrow(ERR_SETTINGS, __LINE__, kFile, "wrong FPGA version");
    }
    // The streamed FPGA's revision moves to m_KTLevel and m_FPGARevision becomes 0. Later tests
    // for a revision below 4 are therefore true on it, which is why SM_InitNandParameters gives it
    // the smaller page sizes.
    if (generation.streamed) {
        m_KTLevel = m_FPGARevision;
        m_FPGARevision = 0;
    }
    const u8 revision = generation.streamed ? m_KTLevel : m_FPGARevision;
    // Two of the banners print the version alone. They still receive the revision, which
    // printf-style formatting ignores as a surplus argument.
    PostFormatted(generation.banner, m_FPGAVersion, int(revision));
    // Compares the level for a streamed FPGA and the plain revision otherwise: 0xF110 at revision
    // 2 is refused and at revision 3 goes on.
    if (revision < generation.oldestRevision) {
        char text[80];
        std::snprintf(text, sizeof text, "obsolete FPGA revision 0x%X", revision);
        dbgprintf("%s", text);
        ExceptionThrow(ERR_ASSERT, __LINE__, kFile, text);
    }
    if (generation.speedUp) m_bSpeedUp = true;
    if (generation.streamed) {
        // The two page buffers sit in the mass-storage window, half of it apart.
        m_FPGA_BRAM_p = registerPage + kKtBram1;
        // Lies 0x2400 bytes above the first buffer, the same distance that SM_InitNandParameters
        // stores as the spare offset for 8-bit devices.
        m_FPGA_BRAM3_p = registerPage + kKtBram3;
    }
}

void NANDHardwareAPI::InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle) {
    // Needs a completed Initialize, because it writes registers and calls the host. It settles
    // m_CLEBit, m_ALEBit and both switch masks, so SetCLE, SetALE and SM_SetSwitchMask depend on
    // it having run.
    m_pinCE = ce;
    m_pinWE = we;
    m_pinOE = oe;
    m_pinALE = ale;
    m_pinCLE = cle;
    m_SwitchMask1 = 0;
    m_SwitchMask2 = 0;
    // The branches below only add option bits to this register, so bits from an earlier pin choice
    // have to be cleared first. The two masks are zeroed for the same reason.
    IoWrite32(m_SM_RegA0_p, 0);
    m_FlashAPI_p->NandCtrlPinsSet(16, we, oe, ale, cle);

    if (m_bLegacy) {
        LM_Phapi::SetNandLegacyMode(true);
        // Sets the low six bits and clears the next two. One of the cleared bits is kDataDrive, so
        // data drive starts off here until SetDataPins turns it on for a cycle.
        IoWrite32(m_Reg8_p, (IoRead32(m_Reg8_p) | 0x0F | 0x30) & ~0xC0u);
        ClearBits16(m_Reg9_p, 0x3);
        m_CLEBit = kLegacyCLE;
        m_ALEBit = kLegacyALE;
        // RestoreHWDefaults clears this bit again.
        SetBits16(m_Reg26_p, 0x100);
        m_SwitchMask1 = 0xF0;
        m_SwitchMask2 = 0;
        // Legacy mode works with the FPGA's own control pins and no others. The check comes after
        // the registers have been written, so a refused call leaves them changed.
        if (we != PIN_FPGA_WE || oe != PIN_FPGA_RE || ale != PIN_FPGA_ALE || cle != PIN_FPGA_CLE)
            ExceptionThrow(ERR_ASSERT, __LINE__, kFile, nullptr);
    } else {
        // The mask bits follow the numbering of GetAdxRegValue: 0xBB is bit 27, hence 0x08000000.
        // The other two accepted codes are not in that range and get a bit in the second mask.
        if (oe == PIN_NAME_E(0xBB)) {
            IoWrite32(m_Reg21_p, (IoRead32(m_Reg21_p) & ~0xFFFu) | 0x800);
            m_SwitchMask1 |= 0x08000000;
            SetBits32(m_SM_RegA0_p, 0x00400000);
        } else if (oe == PIN_NAME_E(5) || oe == PIN_NAME_E(9)) {
            m_SwitchMask2 |= 0x1;
        } else {
            ExceptionThrow(ERR_UNSUPPORTED, __LINE__, kFile, "unsupported setting for OE pin");
        }
        if (we == PIN_NAME_E(0xBA)) {
            // This clears ten bits, while the OE step above clears twelve, so the OE value 0x800
            // survives and the low twelve bits end as 0x900. With the steps swapped, the OE step
            // would wipe out the 0x100 set here.
            IoWrite32(m_Reg21_p, (IoRead32(m_Reg21_p) & ~0x3FFu) | 0x100);
            m_SwitchMask1 |= 0x04000000;
            // This line needs no option bit of its own; the register is
            // read and written back unchanged.
            IoWrite32(m_SM_RegA0_p, IoRead32(m_SM_RegA0_p));
        } else if (we == PIN_NAME_E(6) || we == PIN_NAME_E(0x0A)) {
            m_SwitchMask2 |= 0x2;
        } else {
            ExceptionThrow(ERR_UNSUPPORTED, __LINE__, kFile, "unsupported setting for WE pin");
        }

        // Without the page engine any pin code that maps to a register bit will do. With it only
        // the listed pins are accepted, and some of them also need an option bit in m_SM_RegA0_p.
        if (!m_bSpeedUp) {
            m_ALEBit = GetAdxRegValue(ale);
            if (!m_ALEBit) ExceptionThrow(ERR_UNSUPPORTED, __LINE__, kFile, "unsupported setting for ALE pin");
            m_CLEBit = GetAdxRegValue(cle);
            if (!m_CLEBit) ExceptionThrow(ERR_UNSUPPORTED, __LINE__, kFile, "unsupported setting for CLE pin");
        } else {
            if (ale == PIN_NAME_E(0xB2)) {
                m_ALEBit = 0x00040000;
            } else if (ale == PIN_NAME_E(0xBC)) {
                m_ALEBit = 0x10000000;
                SetBits32(m_SM_RegA0_p, 0x02000000);
            } else if (ale == PIN_NAME_E(0xBE)) {
                m_ALEBit = 0x40000000;
                SetBits32(m_SM_RegA0_p, 0x20000000);
            } else {
                ExceptionThrow(ERR_UNSUPPORTED, __LINE__, kFile, "unsupported setting for ALE pin");
            }
            // The latch bits join the switch mask as well, and reach the hardware when
            // SM_SetSwitchMask writes it.
            m_SwitchMask1 |= m_ALEBit;
            if (cle == PIN_NAME_E(0xB1)) {
                m_CLEBit = 0x00020000;
            } else if (cle == PIN_NAME_E(0xBD)) {
                m_CLEBit = 0x20000000;
                SetBits32(m_SM_RegA0_p, 0x0C000000);
            } else {
                ExceptionThrow(ERR_UNSUPPORTED, __LINE__, kFile, "unsupported setting for CLE pin");
            }
            m_SwitchMask1 |= m_CLEBit;
        }

        m_FlashAPI_p->PinConfigure(ale, 1, 0);
        m_FlashAPI_p->PinConfigure(cle, 1, 0);
        m_FlashAPI_p->PinConfigure(ce, 1, 1);
        m_FlashAPI_p->PinConfigure(we, 4, 1);
        m_FlashAPI_p->PinConfigure(oe, 4, 1);
    }
    // Leaves both latch lines low, so the first cycle is not taken as a command or an address. It
    // must come last, when both bits are known.
    ClearBits32(m_CtrlReg_p, m_CLEBit | m_ALEBit);
}

void NANDHardwareAPI::SetFPGADefaults() {
    const u32 page = RegisterPage();
    // kSmCount is among these, so the configuration from SM_InitNandParameters is lost and has to
    // be loaded again before the next page operation.
    const u32 cleared[] = {kSmCount, kSmStartAddr, kSmSwitchMask0, kSmSwitchMask0 + 4, kSmSwitchMask0 + 8, kSmRegA0};
    for (u32 offset : cleared) IoWrite32(page + offset, 0);
    SM_Clear();
    // ExtPinEnable raises an error on an FPGA that lacks these lines, even when asked to turn them
    // off, so the call needs this guard.
    if (IsDUTSpecificCESupported()) ExtPinEnable(false);
    // Reading back in a second loop, after every write and the engine reset, also catches a
    // register that a later write has disturbed.
    for (u32 offset : cleared)
        if (IoRead32(page + offset) != 0)
            ExceptionThrow(ERR_ASSERT, __LINE__, kFile, "SetFPGADefaults: Register reset fail");
}

void NANDHardwareAPI::RestoreHWDefaults() {
    // Needs a host; the destructor checks for one before calling. The page-engine registers are
    // touched only when the FPGA has the engine.
    LM_Phapi::SetNandLegacyMode(false);
    LM_Phapi::SetFPGAAccessWS(-1);
    m_FlashAPI_p->BusModeSet(0);
    ClearBits16(m_Reg26_p, 0x100);
    if (m_bSpeedUp) {
        SM_ResetSwitchMask();
        SM_Clear();
    }
}

// ---- self-tests --------------------------------------------------------------

void NANDHardwareAPI::FPGARegisterTest() {
    dbgprintf("FPGARegisterTest\n");
    const u32 regs[7] = {m_CompareDataPort_p, m_DutAddrReg_p[0], m_DutAddrReg_p[1], m_DutAddrReg_p[2],
                         m_DutAddrReg_p[3], m_DutAddrEnReg_p, m_Reg9_p};
    u16 saved[7];
    // The test overwrites live settings, so the seven values are kept here and written back before
    // a failure is reported.
    for (int k = 0; k < 7; ++k) saved[k] = IoRead16(regs[k]);

    int code = 0;
    for (int rep = 0; rep < 1000; ++rep) {
        // Sliding the window by one gives every register four different patterns per round. All
        // seven are written before any is read, so a write that lands in a neighbouring register
        // shows up as a mismatch.
        for (int window = 0; window < 4; ++window) {
            for (int k = 0; k < 7; ++k) IoWrite16(regs[k], s_RegTestPatterns[window + k]);
            for (int k = 0; k < 7; ++k) {
                u16 expected = s_RegTestPatterns[window + k];
                u16 got = IoRead16(regs[k]);
                bool eightBit = regs[k] == m_Reg9_p;
                // The code is the register's position plus one, which keeps 0 free for success; 7
                // means m_Reg9_p, where only the low byte counts. A later mismatch replaces an
                // earlier one, so the last failure is reported.
                if (eightBit ? u8(got) != u8(expected) : got != expected) code = k + 1;
            }
        }
        // Adding one wraps from 0xFFFF to 0, so the patterns may grow without limit.
        for (u16& pattern : s_RegTestPatterns) ++pattern;
    }
    for (int k = 0; k < 7; ++k) IoWrite16(regs[k], saved[k]);

    if (code) {
        char text[64];
        std::snprintf(text, sizeof text, "FPGARegisterTest failed - code %d\n", code);
        ExceptionThrow(ERR_ASSERT, __LINE__, kFile, text);
    }
    FPGATest_BRAM();
}

namespace {

// Writes `words` bus words of value k * factor (k from 0) at `address` and
// answers whether they read back unchanged.
bool RampPasses(u32 address, u32 words, u32 factor) {
    std::vector<u8> out(words * 4), in(words * 4);
    // Factor 0 gives all zeros; any factor from 1 up, as used here, gives each word its own value,
    // so two addresses that reach the same cell are noticed.
    for (u32 k = 0; k < words; ++k) PutBe32(&out[4 * k], k * factor);
    IoCopyToBus(address, out.data(), words * 4);
    IoCopyFromBus(in.data(), address, words * 4);
    return in == out;
}

// Copies `words` words of the host buffer to `address` and back.
bool CopyPasses(u32 address, const u32* buffer, u32 words) {
    std::vector<u8> in(words * 4);
    // The words go out in the byte order the host holds them in, unlike RampPasses, which lays
    // them out big-endian. The comparison is by bytes as well, so the order does not affect the
    // outcome.
    IoCopyToBus(address, buffer, words * 4);
    IoCopyFromBus(in.data(), address, words * 4);
    return std::equal(in.begin(), in.end(), reinterpret_cast<const u8*>(buffer));
}

void ClearBus(u32 address, u32 bytes) {
    std::vector<u8> zeros(bytes, 0);
    IoCopyToBus(address, zeros.data(), bytes);
}

}  // namespace

void NANDHardwareAPI::FPGATest_BRAM() {
    dbgprintf("FPGATest_BRAM\n");
    const bool streamed = IsStreamedFpga();
    // Below revision 4 the second buffer lies 0x1000 bytes into the first block. The 0x800-word
    // tests of that block span 0x2000 bytes and so cover it without a test of its own.
    const bool secondBuffer = m_FPGARevision >= 4 && !streamed;
    // The streamed FPGA's whole window is copied from the buffer: it must hold
    // that much, beyond the 16 KB the other FPGAs use.
    const u32 bufferBytes = streamed ? KT_PAGE_RAM_SIZE : kBramTestBytes;
    u32* buffer = static_cast<u32*>(m_FlashAPI_p->MemAlloc(bufferBytes));
    if (!buffer) ExceptionThrow(ERR_SETTINGS, __LINE__, kFile, "FPGATest_BRAM: no memory for the test buffer");
    const u32 bufferWords = bufferBytes / 4;
    for (u32 k = 0; k < bufferWords; ++k) buffer[k] = kBramTestPatterns[k % 8];

    int code = 0;
    // Stops at the first failure and keeps its code. Codes 1 and 2 come from these ramps, 3 and 50
    // to 52 from the pattern copies below.
    for (u32 r = 0; r < 1000 && !code; ++r) {
        if (streamed) {
            if (!RampPasses(m_FPGA_BRAM_p, KT_PAGE_RAM_SIZE / 4, r)) code = 2;
        } else {
            // The second buffer gets factor r + 1, so its contents differ from those just left in
            // the first one, and a read that reached the wrong buffer would not pass.
            if (!RampPasses(m_FPGA_BRAM_p, 0x800, r)) code = 1;
            else if (secondBuffer && !RampPasses(m_FPGA_BRAM3_p, 0x800, r + 1)) code = 2;
        }
    }
    for (u32 pass = 0; pass < 100 && !code; ++pass) {
        if (streamed) {
            if (!CopyPasses(m_FPGA_BRAM_p, buffer, KT_PAGE_RAM_SIZE / 4)) code = 3;
        } else {
            // The three copies use separate parts of the host buffer: 0x800, 0x10 and 0x7F0 words
            // add up to 0x1000, exactly the 16 KB allocated. The 0x10 words span both address
            // banks.
            if (!CopyPasses(m_FPGA_BRAM_p, buffer, 0x800)) code = 50;
            else if (!CopyPasses(m_SM_AddrRegs_p, buffer + 0x800, 0x10)) code = 51;
            else if (secondBuffer && !CopyPasses(m_FPGA_BRAM3_p, buffer + 0x810, 0x7F0)) code = 52;
        }
        // Changes every word between passes, so data left over from the previous pass cannot pass
        // for a fresh write. Overflow simply wraps.
        for (u32 k = 0; k < bufferWords; ++k) buffer[k] += u32(std::rand());
    }

    // The memory is zeroed whether or not the test failed, so no test data is left for the page
    // engine.
    if (streamed) {
        ClearBus(m_FPGA_BRAM_p, KT_PAGE_RAM_SIZE);
    } else {
        ClearBus(m_FPGA_BRAM_p, 0x2000);
        ClearBus(m_SM_AddrRegs_p, 0x40);
        if (secondBuffer) ClearBus(m_FPGA_BRAM3_p, 0x2000);
    }
    // Freed before the error is raised, because control may not come back from ExceptionThrow.
    m_FlashAPI_p->MemFree(buffer);
    if (code) {
        char text[64];
        std::snprintf(text, sizeof text, "Reset to solve: BRAM failed - code %d", code);
        ExceptionThrow(ERR_ASSERT, __LINE__, kFile, text);
    }
}

// ---- pins and plain data paths ---------------------------------------------

void NANDHardwareAPI::PinSet(PIN_NAME_E pin, PIN_LEVEL_E level) {
    // In legacy mode chip enable is one control bit per socket, low when selected. An active mask
    // of 0x5 clears bits 0 and 2 and leaves the other two as they were, while going high sets all
    // four.
    if (m_bLegacy && pin == PIN_CE) {
        if (level == PIN_LOW) {
            EnsureServices();
            ClearBits32(m_CtrlReg_p, LM_Phapi::ActiveDUTMaskGet() & kLegacyCeBits);
        } else if (level == PIN_HIGH) {
            SetBits32(m_CtrlReg_p, kLegacyCeBits);
        } else {
            ExceptionThrow(ERR_SETTINGS, __LINE__, kFile, nullptr);
        }
        return;
    }
    m_FlashAPI_p->PinLevelSet(pin, int(level), 0, 0);
}

void NANDHardwareAPI::SetCLE(bool on) {
    // The bit comes from InitPins. The line stays at this level until the next call, so a caller
    // must turn it off after its command cycle.
    if (on) SetBits32(m_CtrlReg_p, m_CLEBit);
    else ClearBits32(m_CtrlReg_p, m_CLEBit);
}

void NANDHardwareAPI::SetALE(bool on) {
    if (on) SetBits32(m_CtrlReg_p, m_ALEBit);
    else ClearBits32(m_CtrlReg_p, m_ALEBit);
}

void NANDHardwareAPI::AddrWriteSet(u16 addr0, u16 addr1, u16 addr2, u16 addr3) {
    const u16 perSocket[MAX_SOCKETS] = {addr0, addr1, addr2, addr3};
    // One address cycle in which every socket can get a different value. Interrupts are left
    // running.
    PerSocketCycle(perSocket, true, false);
}

void NANDHardwareAPI::GangWrite(u16 value) { IoWrite16(m_GangDataPort_p, value); }

u16 NANDHardwareAPI::GangRead() { return IoRead16(m_GangDataPort_p); }

u16 NANDHardwareAPI::SingleSocketRead() { return IoRead16(m_SingleSktBase_p); }

u32 NANDHardwareAPI::GangReadUntilDiffers(u32 count, u16& differing) {
    return IoRead16Until(m_GangDataPort_p, count, differing);
}

void NANDHardwareAPI::SingleSocketReadRun(u16* words, u32 count) { IoRead16Run(m_SingleSktBase_p, words, count); }

u16 NANDHardwareAPI::PerSocketCompare(const u16 expected[MAX_SOCKETS]) {
    // The per-socket registers hold the expected values for the one gang read below, and its
    // result is the set of differing sockets. They are zeroed afterwards, as PerSocketCycle does.
    for (int i = 0; i < MAX_SOCKETS; ++i) IoWrite16(m_DutAddrReg_p[i], expected[i]);
    const u16 mode = IoRead16(m_Reg26_p);
    IoWrite16(m_Reg26_p, u16(mode | kPerSocketCompare));
    const u16 differing = IoRead16(m_GangDataPort_p);
    // Must be put back at once, or later gang reads would go on comparing with the per-socket
    // registers instead of the compare port.
    IoWrite16(m_Reg26_p, mode);
    for (int i = 0; i < MAX_SOCKETS; ++i) IoWrite16(m_DutAddrReg_p[i], 0);
    return differing;
}

u32 NANDHardwareAPI::SM_BitErrorsGet() { return IoRead32(m_SM_BitErrReg_p); }

void NANDHardwareAPI::PerSocketCycle(const u16 perSocket[MAX_SOCKETS], bool ale, bool maskInterrupts) {
    // With masking on, no interrupt handler can use the bus while the override is active. The
    // earlier state is kept and handed back at the end.
    const u32 interrupts = maskInterrupts ? IoInterruptsMask() : 0;
    for (int i = 0; i < MAX_SOCKETS; ++i) IoWrite16(m_DutAddrReg_p[i], perSocket[i]);
    u16 savedOverride = IoRead16(m_DutAddrEnReg_p);
    // With the override on, the per-socket registers supply the data and the gang write of 0 only
    // produces the write cycle. The registers are therefore loaded first, and ALE is raised and
    // dropped inside the override.
    IoWrite16(m_DutAddrEnReg_p, 0xFFFF);
    if (ale) SetALE(true);
    IoWrite16(m_GangDataPort_p, 0);
    if (ale) SetALE(false);
    IoWrite16(m_DutAddrEnReg_p, savedOverride);
    for (int i = 0; i < MAX_SOCKETS; ++i) IoWrite16(m_DutAddrReg_p[i], 0);
    if (maskInterrupts) IoInterruptsRestore(interrupts);
}

void NANDHardwareAPI::SetDataPins(u16 value, bool write) {
    // Does nothing outside legacy mode. The drive bit is needed in both registers during the
    // access; afterwards it is cleared in register 8 and stays set in the control register.
    if (!m_bLegacy) return;
    SetBits32(m_CtrlReg_p, kDataDrive);
    SetBits32(m_Reg8_p, kDataDrive);
    if (write) IoWrite16(m_GangDataPort_p, value);
    else (void)IoRead16(m_GangDataPort_p);
    ClearBits32(m_Reg8_p, kDataDrive);
}

void NANDHardwareAPI::ExtPinSet(PIN_NAME_E line, PIN_LEVEL_E level, u8 socketMask) {
    if (!IsDUTSpecificCESupported())
        ExceptionThrow(ERR_ASSERT, __LINE__, kFile, "assert failed: IsDUTSpecificCESupported()==true");
    // Each line owns four bits of the register, one per socket. The second line with socket mask
    // 0x3 shifts by 4 and changes bits 0x30; codes 0x08 and 0x04 share one field.
    unsigned shift;
    switch (u32(line)) {
    case 0xE1: shift = 0; break;
    case 0xE2: shift = 4; break;
    case 0xE3: shift = 8; break;
    case 0xE4: shift = 12; break;
    case 0x08:
    case 0x04: shift = 16; break;
    case 0x1A: shift = 20; break;
    default: ExceptionThrow(ERR_ARGUMENT_RANGE, __LINE__, kFile, nullptr);
    }
    const u32 bits = u32(socketMask & 0xF) << shift;
    if (level == PIN_LOW) ClearBits32(m_ExtPinReg_p, bits);
    else if (level == PIN_HIGH) SetBits32(m_ExtPinReg_p, bits);
    else ExceptionThrow(ERR_ARGUMENT_RANGE, __LINE__, kFile, nullptr);
}

void NANDHardwareAPI::ExtPinEnable(bool enable) {
    if (!IsDUTSpecificCESupported())
        ExceptionThrow(ERR_ASSERT, __LINE__, kFile, "assert failed: IsDUTSpecificCESupported()==true");
    if (!enable) {
        ClearBits16(m_Reg5_p, 0x4000);
        return;
    }
    // Selection bits of register 5, in the order of the lines' fields.
    const u16 selections[6] = {0x4, 0x8, 0x10, 0x20, 0x40, 0x8000};
    // Lines selected in register 5 start high on all four sockets and the rest start low:
    // selections 0x4 and 0x20 are fields 0 and 3 and give 0xF00F.
    const u16 reg5 = IoRead16(m_Reg5_p);
    u32 pins = 0;
    for (unsigned field = 0; field < 6; ++field)
        if (reg5 & selections[field]) pins |= 0xFu << (4 * field);
    // Written before the enable bit, so the lines already have their idle level when they take
    // over. Levels set earlier with ExtPinSet are lost.
    IoWrite32(m_ExtPinReg_p, pins);
    SetBits16(m_Reg5_p, 0x4000);
}

void NANDHardwareAPI::DataWriteBuff8(const u8* data, u32 count) { IoWrite16Run(m_GangDataPort_p, data, count); }

void NANDHardwareAPI::DataWriteBuff16(const u16* data, u32 count) { IoWrite16Run(m_GangDataPort_p, data, count); }

namespace {

// Each word goes to the compare port and the gang read that follows gives
// the sockets that differ; a run goes on to the next miss.
template <typename Word>
u16 MissesOred(const Word* expected, u32 count, u32 comparePort, u32 gangPort) {
    u16 misses = 0;
    // The call returns how many words it used up, including the one that missed, so the loop
    // resumes right after a miss. A count of 0 returns 0 without touching the bus.
    for (u32 i = 0; i < count;) {
        u16 miss;
        i += IoWriteRead16Until(comparePort, gangPort, expected + i, count - i, miss);
        misses = u16(misses | miss);
    }
    return misses;
}

template <typename Word>
u16 CountingCompare(const Word* expected, u32 count, int limit, u32* results, u32 comparePort, u32 gangPort,
                    const u32 dataRegs[MAX_SOCKETS], u32 dataBits) {
    int counts[MAX_SOCKETS] = {0, 0, 0, 0};
    u16 over = 0;
    for (u32 done = 0; done < count;) {
        u16 miss;
        done += IoWriteRead16Until(comparePort, gangPort, expected + done, count - done, miss);
        // Without a miss the run reached the end of the data, so there is nothing to count.
        if (!miss) continue;
        // The number of words used includes the failing one, so its index is one less.
        const u32 i = done - 1;
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            // A socket already over the limit is passed over. That saves bus reads and keeps its
            // result at the word where it first went over.
            if (!(miss & (1u << s)) || counts[s] > limit) continue;
            const u16 got = IoRead16(dataRegs[s]);
            // Counts wrong bits, not wrong words: reading 0x0F where 0x0C was expected adds 2.
            // dataBits hides the upper byte for 8-bit devices.
            counts[s] += int(BitCount((got ^ expected[i]) & dataBits));
            if (counts[s] > limit) {
                over = u16(over | (1u << s));
                // The word index takes the low 24 bits and the bit count the top byte, so five
                // wrong bits reached at word 0x123 give 0x05000123. Entries of sockets that stay
                // within the limit are not written, so the caller must preset them.
                if (results) results[s] = i | u32(counts[s]) << 24;
            }
        }
    }
    return over;
}

}  // namespace

u16 NANDHardwareAPI::DataCompareBuff8(const u8* expected, u32 count) {
    return MissesOred(expected, count, m_CompareDataPort_p, m_GangDataPort_p);
}

u16 NANDHardwareAPI::DataCompareBuff16(const u16* expected, u32 count) {
    return MissesOred(expected, count, m_CompareDataPort_p, m_GangDataPort_p);
}

u16 NANDHardwareAPI::DataCompareBuff8(const u8* expected, u32 count, int limit, u32* results) {
    return CountingCompare(expected, count, limit, results, m_CompareDataPort_p, m_GangDataPort_p, m_DutDataReg_p,
                           0xFF);
}

u16 NANDHardwareAPI::DataCompareBuff16(const u16* expected, u32 count, int limit, u32* results) {
    return CountingCompare(expected, count, limit, results, m_CompareDataPort_p, m_GangDataPort_p, m_DutDataReg_p,
                           0xFFFF);
}

// ---- page engine --------------------------------------------------------------

void NANDHardwareAPI::SM_InitNandParameters(NAND_API_PARMS* parms) {
    // Builds the configuration word: five address bytes, two-byte read, 8-bit width and two wait
    // states give 0x2315. It also sets the data mask and buffer sizes that SM_SetSwitchMask and
    // the start calls use, so it must run before them.
    u32 config = parms->m_NumAddrBytes & 7;
    if (parms->m_TwoByteReadCmd) config |= kCfgTwoByteRead;
    m_DataWidth = u8(parms->m_DataWidth);
    const bool oldRevision = m_FPGARevision < 4;
    if (parms->m_DataWidth == 8) {
        m_DataMask = 0xFF;
        m_BRAMPageSize = oldRevision ? 0x1000 : 0x4000;
        m_SpareBRAMSize = 0x2400;
        config |= kCfg8Bit;
    } else if (parms->m_DataWidth == 16) {
        m_DataMask = 0xFFFF;
        m_BRAMPageSize = oldRevision ? 0x800 : 0x1000;
        // Sizes count data units, not bytes: 0x1200 words here are the same 0x2400 bytes as in the
        // 8-bit case.
        m_SpareBRAMSize = 0x1200;
        config |= kCfg16Bit;
    } else {
        ExceptionThrow(ERR_ASSERT, __LINE__, kFile, "unsupported data width");
    }
    // Only three bits are kept, so a setting of 9 would become 1.
    config += (parms->m_WaitStates << 12) & 0x7000;

    IoWrite32(m_SM_COUNT_REG, config);
    // This puts another value on the bus before the register is read back. It also zeroes the
    // first word of the page buffer, so page data has to be loaded after this call.
    IoWrite32(m_FPGA_BRAM_p, 0);
    const u32 configRead = IoRead32(m_SM_COUNT_REG);
    if (configRead != config) ExceptionThrow(ERR_ASSERT, __LINE__, kFile, "SM_COUNT_REG verify fail");

    const u32 start = parms->m_PageSize & 0xFFFF;
    IoWrite32(m_SM_START_ADDR_REG, start);
    IoWrite32(m_FPGA_BRAM_p, 0);
    const u32 startRead = IoRead32(m_SM_START_ADDR_REG);
    if (startRead != start) ExceptionThrow(ERR_ASSERT, __LINE__, kFile, "m_SM_START_ADDR_REG verify fail");

    dbgprintf("NandAPI params: PageSize=%d\tNumAddrBytes=%d\tTwoByteReadCmd=%d\tWaitStates=%d\n",
              int(startRead & 0xFFFF), int(configRead & 7), int((configRead >> 4) & 1),
              int((configRead >> 12) & 7));

    const bool accelerated = m_FPGAVersion == 0xF110 || m_FPGAVersion == 0xF111;
    // The delay is turned into 48 MHz clocks, 48 per microsecond, so 25 becomes 1200. Elsewhere a
    // non-zero delay is only logged, not applied.
    if (accelerated && m_FPGARevision >= 6 && m_bSpeedUp) {
        IoWrite32(m_SM_BUSYWAIT_REG, parms->m_uSdelayBusyPoll * 48);
        dbgprintf("*m_SM_BUSYWAIT_REG = #%d(clks at 48Mhz)\n", int(IoRead32(m_SM_BUSYWAIT_REG)));
    } else if (parms->m_uSdelayBusyPoll != 0) {
        dbgprintf("*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #%d!!!!!\n",
                  int(parms->m_uSdelayBusyPoll));
    }
}

void NANDHardwareAPI::SM_Clear() {
    SetBits32(m_SM_CTRL_REG, kSmReset);
    // Hold the reset for at least one tick of the controller's timer 1.
    const u32 tcn1 = (IoImmrGet() & 0xFFFF0000u) + kTcn1Offset;
    const u16 first = IoRead16(tcn1);
    // The unsigned 16-bit difference stays right when the counter wraps, since 0xFFFF to 0x0000
    // still counts as one tick. The poll limit ends the wait if the timer stands still.
    for (u32 poll = 0; poll < kTimerTickPolls; ++poll)
        if (u16(IoRead16(tcn1) - first) >= 1) break;
    // Writing 0 ends the reset and also drops the stream input selection, which KT_DataInputSel
    // must set again if it is needed.
    IoWrite32(m_SM_CTRL_REG, 0);
    IoWrite32(m_SM_START_ADDR_REG, 0);

    const u32 ctrl = IoRead32(m_SM_CTRL_REG);
    // Tested before the general check so that a stuck engine gets its own message.
    if (ctrl & kSmBusy) ExceptionThrow(ERR_ASSERT, __LINE__, kFile, "Clear: SM busy fail");
    if (ctrl != 0) ExceptionThrow(ERR_ASSERT, __LINE__, kFile, "Clear: SM reset failed");
    if (IoRead32(m_SM_COMP_Q_REG) != 0) ExceptionThrow(ERR_ASSERT, __LINE__, kFile, "Clear: Compare result reset failed");
    if (IoRead32(m_SM_BitErrReg_p) != 0)
        ExceptionThrow(ERR_ASSERT, __LINE__, kFile, "Clear: BitError result reset failed");
}

void NANDHardwareAPI::SM_SetNandAddr(u32 a0, u32 a1, u32 a2, u32 a3, u32 a4, bool secondBank) {
    // The second bank allows a second address to be loaded beside the first. Five of the eight
    // words in a bank are written; the other three keep their contents.
    const u32 bank = m_SM_AddrRegs_p + (secondBank ? kSecondBankOffset : 0);
    const u32 words[5] = {a0, a1, a2, a3, a4};
    for (u32 k = 0; k < 5; ++k) IoWrite32(bank + 4 * k, words[k]);
}

void NANDHardwareAPI::SM_SetInterleavedVerify(bool on) {
    // Shares the register with the main configuration, which SM_InitNandParameters writes whole
    // without this bit. Call this afterwards, or the setting is lost.
    if (on) SetBits32(m_SM_COUNT_REG, kCfgInterleavedVerify);
    else ClearBits32(m_SM_COUNT_REG, kCfgInterleavedVerify);
}

void NANDHardwareAPI::SM_SetSwitchMask(int multiplexer, int input) {
    // Uses the data mask from SM_InitNandParameters and the two masks from InitPins, so both must
    // have run.
    IoWrite32(m_SM_SwitchMaskReg_p[0], m_DataMask);
    IoWrite32(m_SM_SwitchMaskReg_p[1], m_SwitchMask1);
    IoWrite32(m_SM_SwitchMaskReg_p[2], m_SwitchMask2);
    KT_DataInputSel(input);
    KT_SetBRAM_Mux(multiplexer);
}

void NANDHardwareAPI::SM_ResetSwitchMask() {
    for (u32 reg : m_SM_SwitchMaskReg_p) IoWrite32(reg, 0);
    KT_DataInputSel(0);
    KT_SetBRAM_Mux(0);
}

void NANDHardwareAPI::KT_DataInputSel(int input) {
    if (input == 0) ClearBits32(m_SM_CTRL_REG, kSmStreamInput);
    else if (input == 1) SetBits32(m_SM_CTRL_REG, kSmStreamInput);
    else ExceptionThrow(ERR_ASSERT, __LINE__, kFile, "assert failed: false");
}

void NANDHardwareAPI::KT_SetBRAM_Mux(int multiplexer) {
    // The field is cleared first because setting a bit cannot remove an old choice. Only 0 and 2
    // are accepted; another value raises the error with the field already at 0.
    MassStorageCtrlWrite(MassStorageCtrlRead() & ~kMsMuxMask);
    if (multiplexer == 2) MassStorageCtrlWrite(MassStorageCtrlRead() | kMsMux2);
    else if (multiplexer != 0) ExceptionThrow(ERR_ASSERT, __LINE__, kFile, "assert failed: false");
}

void NANDHardwareAPI::CopyData2BRAM(const u8* source, bool secondBuffer, u32 bytes) {
    // The bus side writes whole words: a partial last word is padded, and
    // nothing beyond `bytes` of the source is read.
    IoCopyToBus(secondBuffer ? SecondBRAMBuffer() : m_FPGA_BRAM_p, source, bytes);
}

void NANDHardwareAPI::SM_DataWriteBuff8(u32 words, bool spare) {
    u32 start = words & 0xFFFF;
    // For the spare part the buffer offset goes in the upper half: 64 words with a page size of
    // 0x1000 give 0x30000040.
    if (spare) start += kStartSpareBuffer + (m_BRAMPageSize << 16);
    IoWrite32(m_SM_START_ADDR_REG, start);
    if (IsStreamedFpga()) IoWrite32(m_KT_BRAMOffsetReg_p, spare ? m_SpareBRAMSize : 0);
    // Must be the last write, since it starts the engine with whatever the registers hold. The
    // call does not wait; SM_ProgData_GetResult collects the outcome.
    SetBits32(m_SM_CTRL_REG, kSmStartProgram);
}

u32 NANDHardwareAPI::SM_DataCompareBuff8(u32 words, bool spare, bool interleaved) {
    u32 start = words & 0xFFFF;
    if (spare) start += kStartSpareBuffer + (m_BRAMPageSize << 16);
    IoWrite32(m_SM_START_ADDR_REG, start);
    if (IsStreamedFpga()) IoWrite32(m_KT_BRAMOffsetReg_p, spare ? m_SpareBRAMSize : 0);
    SetBits32(m_SM_CTRL_REG, interleaved ? kSmStartInterleavedCompare : kSmStartCompare);
    // Says only that the compare was started. The sockets that failed come from
    // SM_VerData_GetResult.
    return 0;
}

void NANDHardwareAPI::ResetPulse() {
    // Shorter than SM_Clear: no wait, no checks, and the other control bits are kept.
    SetBits32(m_SM_CTRL_REG, kSmReset);
    ClearBits32(m_SM_CTRL_REG, kSmReset);
}

u8 NANDHardwareAPI::PageEngineTimeoutResult(u32 status, const char* smTimeout, const char* dutTimeout,
                                            const char* unexpected) {
    // Busy is tested first, because an engine that never finished says nothing reliable about
    // single sockets; all bits are then reported as failed.
    if (status & kSmBusy) {
        dbgprintf("%s", smTimeout);
        return 0xFF;
    }
    if (status & kSmDutTimeouts) {
        const u32 mask = (status >> 4) & 0xF;
        dbgprintf(dutTimeout, unsigned(mask));
        // The sockets that timed out appear in both halves, so status 0x50 gives mask 0x5 and
        // result 0x55. A caller can tell a timeout from a plain failure by the upper half.
        return u8(mask | (status & kSmDutTimeouts));
    }
    dbgprintf("%s", unexpected);
    return 0xFF;
}

u8 NANDHardwareAPI::SM_ProgData_GetResult() {
    const u32 status = IoRead32Until(m_SM_CTRL_REG, IoMaskedEquals(kSmStatus, 0), kProgPolls).value;
    if ((status & kSmStatus) == 0) return 0;
    const u8 result = PageEngineTimeoutResult(status, "ProgData_GetResult: SM timeout\n",
                                              "ProgData_GetResult: DUT timeout, mask 0x%X\n",
                                              "ProgData_GetResult: unexpected failure \n");
    // Frees an engine that is still stuck so that the next operation can start. The result was
    // taken from the status read before this.
    ResetPulse();
    return result;
}

u8 NANDHardwareAPI::SM_VerData_GetResult() {
    const u32 status = IoRead32Until(m_SM_CTRL_REG, IoMaskedEquals(kSmStatus, 0), kVerPolls).value;
    const bool done = (status & kSmStatus) == 0;
    u32 result;
    if (done) {
        result = IoRead32(m_SM_COMP_Q_REG);
    } else {
        result = PageEngineTimeoutResult(status, "VerData_GetResult: SM timeout\n",
                                         "VerData_GetResult: DUT timeout, mask 0x%X\n",
                                         "VerData_GetResult: unexpected failure \n");
        // The compare register is read on both sides of the reset and everything is combined,
        // since the reset may clear failures already recorded.
        result |= IoRead32(m_SM_COMP_Q_REG);
        ResetPulse();
        result |= IoRead32(m_SM_COMP_Q_REG);
    }
    // The result has to fit in eight bits; anything higher means the compare register did not hold
    // a valid answer.
    if (result > 0xFF) {
        dbgprintf("VerData_GetResult: SM_COMP_Q_REG return 0x%X\n", unsigned(result));
        ExceptionThrow(ERR_ASSERT, __LINE__, kFile, "VerData_GetResult: invalid SM_COMP_Q_REG");
    }
    return u8(result);
}

// ---- streamed mass-storage mode ---------------------------------------------

void NANDHardwareAPI::KT_StartOp(AlgorithmTypes::DEV_OP_E op, u32 count, u32 byteOffset, bool interleaved,
                                 bool setCount, bool spare) {
    // The registers below would change under a running operation, so the previous one must have
    // finished.
    if (IoRead32(m_SM_CTRL_REG) & kSmBusy) ExceptionThrow(ERR_ASSERT, __LINE__, kFile, "KT_StartOp: SM is busy!");
    const bool wide = m_DataWidth == 16;
    if (setCount) {
        // The count is in device words but these registers take bytes, so 0x840 words on a 16-bit
        // device are written as 0x1080.
        const u32 msCount = wide ? count * 2 : count;
        IoWrite32(m_MS_Reg_p[1], msCount);
        IoWrite32(m_MS_Reg_p[5], msCount);
    }
    IoWrite32(m_SM_START_ADDR_REG, (count & 0xFFFF) + (spare ? kStartSpareBuffer : 0));
    // An offset beyond the window wraps round to its start. The offset register counts device
    // words, so it is halved for 16-bit devices.
    u32 offset = byteOffset % KT_PAGE_RAM_SIZE;
    if (wide) offset /= 2;
    IoWrite32(m_KT_BRAMOffsetReg_p, offset);
    switch (op) {
    case AlgorithmTypes::PROGRAM: SetBits32(m_SM_CTRL_REG, kSmStartProgram); break;
    case AlgorithmTypes::VERIFY:
    case AlgorithmTypes::BLANKCHECK:
        SetBits32(m_SM_CTRL_REG, interleaved ? kSmStartInterleavedCompare : kSmStartCompare);
        break;
    // Other operations load the registers but start nothing.
    default: break;
    }
}

void NANDHardwareAPI::KT_CopyBRAMBuffer(void* destination, u32 nBytes, u32 byte_addr, bool setCount) {
    if (nBytes % 4) ExceptionThrow(ERR_ASSERT, __LINE__, kFile, "assert failed: (nBytes%4)==0");
    if (byte_addr % 4) ExceptionThrow(ERR_ASSERT, __LINE__, kFile, "assert failed: (byte_addr%4)==0");
    if (setCount) {
        IoWrite32(m_MS_Reg_p[1], nBytes);
        IoWrite32(m_MS_Reg_p[5], nBytes);
    }
    u8* to = static_cast<u8*>(destination);
    // Each read address wraps at the end of the window, so a copy may start near the end and go on
    // from the beginning. Both arguments must be multiples of four because the window is read in
    // whole words.
    for (u32 done = 0; done < nBytes; done += 4, byte_addr += 4)
        PutBe32(to + done, IoRead32(kMsWindow + byte_addr % KT_PAGE_RAM_SIZE));
}

void NANDHardwareAPI::KT_MassStorageSetBRAMAddr(u32 address) {
    char text[32];
    if (MassStorageCtrlRead() & kMsBusy) ExceptionThrow(ERR_SETTINGS, __LINE__, kFile, "SM_BUSY\n");
    const u32 written = address * 2;
    IoWrite32(m_KT_BRAMAddrReg_p, written);
    // Texts name the read (from 0) that failed.
    const IoPoll busy = IoRead32Until(m_MS_CtrlReg_p, IoMaskedEquals(kMsBusy, kMsBusy), 10);
    // The poll stops when busy appears, not when it goes away: for up to ten reads the bit has to
    // stay clear. Busy on the third read is reported as i=002.
    if (busy.value & kMsBusy) {
        std::snprintf(text, sizeof text, "SM_BUSY: i=%03d\n", int(busy.reads - 1));
        ExceptionThrow(ERR_SETTINGS, __LINE__, kFile, text);
    }
    // Likewise watches for a change: the address must read back as written for up to 10000 reads,
    // with its low three bits ignored.
    const IoPoll moved = IoRead32Until(m_KT_BRAMAddrReg_p, IoMaskedDiffers(~7u, written & ~7u), 10000);
    if ((moved.value & ~7u) != (written & ~7u)) {
        std::snprintf(text, sizeof text, "i=%03d\n", int(moved.reads - 1));
        ExceptionThrow(ERR_SETTINGS, __LINE__, kFile, text);
    }
}

void NANDHardwareAPI::KT_MassStorageSetAddrWrapMode(int on) {
    const u32 ctrl = MassStorageCtrlRead();
    MassStorageCtrlWrite(on ? ctrl | kMsWrap : ctrl & ~kMsWrap);
}

// Reads the same bit that the bool form of SD_MassStorageLoad sets, so 1 means the second half.
int NANDHardwareAPI::KT_MassStorageGetCurrentBRAMBuffer() { return (MassStorageCtrlRead() & kMsCurrentHalf) ? 1 : 0; }

void NANDHardwareAPI::KT_Reset() {
    KT_MassStorageSetAddrWrapMode(0);
    SM_ResetSwitchMask();
    SD_MassStorageSetNumPages(16);
}

void NANDHardwareAPI::SD_MassStorageSetNumPages(int pages) {
    const u32 ctrl = MassStorageCtrlRead();
    // The six-bit field holds the number of pages less one, so 16 is stored as 15 and 64 is the
    // most it can hold. A count of 0 would be stored like 64.
    MassStorageCtrlWrite((ctrl & ~kMsPagesMask) | ((u32(pages - 1) << kMsPagesShift) & kMsPagesMask));
}

void NANDHardwareAPI::SD_MassStorageLoad(int pages) {
    const u32 ctrl = MassStorageCtrlRead();
    if (ctrl & kMsBusy) ExceptionThrow(ERR_SETTINGS, __LINE__, kFile, nullptr);
    // The page count and the load bit go out in one write, so the transfer starts with the new
    // count.
    MassStorageCtrlWrite((ctrl & ~kMsPagesMask) | ((u32(pages - 1) << kMsPagesShift) & kMsPagesMask) | kMsLoad);
}

// The argument's type selects the overload: 1 means one page, while true means the second half.
// This form leaves the page count as last set.
void NANDHardwareAPI::SD_MassStorageLoad(bool secondHalf) {
    const u32 ctrl = MassStorageCtrlRead();
    if (ctrl & kMsBusy) ExceptionThrow(ERR_SETTINGS, __LINE__, kFile, nullptr);
    MassStorageCtrlWrite((ctrl & ~kMsCurrentHalf) | (secondHalf ? kMsCurrentHalf : 0) | kMsLoad);
}

void NANDHardwareAPI::SD_MassStorageWaitDone() {
    const u32 ctrl = IoRead32Until(m_MS_CtrlReg_p, IoMaskedEquals(kMsBusy, 0), kMsDonePolls).value;
    // The error bits are looked at only once busy has cleared, and in the same value that showed
    // it clear.
    if (ctrl & kMsBusy) ExceptionThrow(ERR_SETTINGS, __LINE__, kFile, nullptr);
    for (u32 error : {kMsError1, kMsError2, kMsError3})
        if (ctrl & error) ExceptionThrow(ERR_SETTINGS, __LINE__, kFile, nullptr);
}
