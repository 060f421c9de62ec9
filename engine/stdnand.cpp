// The engine object: construction in the object pool, destruction, and the
// small host operations that need no area of their own.
#include "stdnand.h"

#include "ModuleNames.h"

#include <cstring>
#include <new>

#include "LM_Phapi.h"
#include "NANDAPI.h"
#include "StdNandSupport.h"
#include "ose.h"

// While true, IsSupported answers false to ALG_QUERY_KINETRA whatever the NAND API object reports.
bool bDisable_KT = false;

u16 default_BBmark_16bitsmallpage[33] = {2, 0, 0, 0, 0, 0, 15};

namespace {

// Socket adapters that use the programmer's legacy NAND pin handling.
const u32 kLegacyAdapters[] = {54};

constexpr u32 kAdapterK219 = 54;
constexpr u32 kPinSeK219 = 0xA9;

// The answer ends up in m_bKnownAdapter, which the older constructor needs to be true before it
// will assign its fixed pins.
bool IsLegacyAdapter(u32 adapter) {
    for (u32 known : kLegacyAdapters) {
        if (known == adapter) return true;
    }
    return false;
}

// Runs `build` on a pool block of StdNand's size. A constructor that raises
// through the host gives the block back before the error travels on; one
// whose error could only be traced (no host yet) leaves a failed object,
// which is destroyed and answered as null.
template <class Build>
StdNand* BuildInPool(Build build) {
    void* block = LM_Phapi::AlignedBufGet(sizeof(StdNand));
    if (!block) return nullptr;
    StdNand* engine = nullptr;
    try {
        engine = build(block);
    } catch (...) {
        // Placement new does not own its memory, so the block has to go back to the pool by hand
        // before the exception is passed on.
        LM_Phapi::AlignedBufFree(block);
        throw;
    }
    // Reads a flag that CopyParams clears and CtorError sets, so each constructor has to run
    // CopyParams before anything that can fail.
    if (engine->m_bCtorFailed) {
        // The destructor is called explicitly because the object sits in pool memory, where delete
        // must not be used. It copes with a half-built object since CtorError has nulled the
        // tables it freed.
        engine->~StdNand();
        LM_Phapi::AlignedBufFree(block);
        return nullptr;
    }
    return engine;
}

}  // namespace

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParams* params,
                            bool use8BitMarking) {
    // Capturing by reference is sound here because BuildInPool calls the lambda before it returns
    // and does not keep it.
    return BuildInPool(
        [&](void* block) { return new (block) StdNand(parms, pins, sects, params, use8BitMarking); });
}

// This form passes null for the one-time-programmable area and the die table; its 32-bit limits
// widen to the 64-bit ones the constructor takes.
StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params,
                            u32 limit1, u32 limit2, u32 limit3, u32 limit4, u32 limit5, bool use8BitMarking) {
    return BuildInPool([&](void* block) {
        return new (block)
            StdNand(parms, pins, sects, params, nullptr, nullptr, limit1, limit2, limit3, limit4, limit5,
                    use8BitMarking);
    });
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params,
                            NAND_OTP_Info* otp, u32 limit1, u32 limit2, u32 limit3, u32 limit4, u32 limit5,
                            bool use8BitMarking) {
    return BuildInPool([&](void* block) {
        return new (block)
            StdNand(parms, pins, sects, params, otp, nullptr, limit1, limit2, limit3, limit4, limit5,
                    use8BitMarking);
    });
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params,
                            NAND_OTP_Info* otp, NandDieInfo* dies, u32 limit1, u32 limit2, u32 limit3, u32 limit4,
                            u32 limit5, bool use8BitMarking) {
    return BuildInPool([&](void* block) {
        return new (block)
            StdNand(parms, pins, sects, params, otp, dies, limit1, limit2, limit3, limit4, limit5, use8BitMarking);
    });
}

// The only form that takes sector groups, a 64-bit device record and a caller-chosen algorithm
// type; the others pass a plain sector table and ALGO_TYPE_STDNAND.
StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params,
                            NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
                            AlgorithmTypes::ALGO_TYPE_E type, u64 limit1, u64 limit2, u64 limit3, u64 limit4,
                            u64 limit5, bool use8BitMarking) {
    return BuildInPool([&](void* block) {
        return new (block) StdNand(parms, pins, groups, params, otp, dies, parms64, type, limit1, limit2, limit3,
                                   limit4, limit5, use8BitMarking);
    });
}

// The older form: no pin record, so only a legacy adapter's fixed pins serve.
StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParams* params, bool use8BitMarking)
    : FlashAlg64(parms, pins, sects, nullptr, nullptr, ALGO_TYPE_STDNAND, PROG_API_FLASH) {
    // Zeroing the record first gives the fields the older form lacks a defined value: no feature
    // name, block offset 0, wait states 0, and control pins 0 until they are set below.
    StdNandParamsPins full = {};
    full.m_NumBlocks = params->m_NumBlocks;
    full.m_NumImageBlocks = params->m_NumImageBlocks;
    full.m_PagesPerBlock = params->m_PagesPerBlock;
    full.m_BlkBadMax = params->m_BlkBadMax;
    full.m_MainSize = params->m_MainSize;
    full.m_SpareSize = params->m_SpareSize;
    full.m_AleStyle = params->m_AleStyle;
    full.m_read_timeout = params->m_read_timeout;
    full.m_ResetTimeout = params->m_ResetTimeout;
    full.m_pinCE = PIN_CE;
    // Has to come before CtorInit, which works from the copied sizes and data width. Run
    // afterwards, it would also reset m_bKnownAdapter to false.
    CopyParams(full);
    for (u64& limit : m_SchemeLimits) limit = 0;
    m_pOTPInfo = nullptr;
    m_pDieInfo = nullptr;
    m_bUse8BitBadBlockMarking = use8BitMarking;
    CtorInit();
    // Only meaningful after CtorInit, which looks up the adapter number. When CtorError returns
    // instead of raising, the early return leaves the rest to BuildInPool, which sees the failure
    // flag and discards the object.
    if (!m_bKnownAdapter) {
        CtorError(__LINE__, "Obsolete ctor used; please use Parameterset with Pins");
        return;
    }
    // These replace the zeros CopyParams took from the temporary record; the chip-enable pin was
    // already set through that record.
    m_pinWE = PIN_FPGA_WE;
    m_pinOE = PIN_FPGA_RE;
    m_pinALE = PIN_FPGA_ALE;
    m_pinCLE = PIN_FPGA_CLE;
    m_pinSE = PIN_FPGA_SE;
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params, NAND_OTP_Info* otp,
                 NandDieInfo* dies, u64 limit1, u64 limit2, u64 limit3, u64 limit4, u64 limit5, bool use8BitMarking)
    : FlashAlg64(parms, pins, sects, nullptr, nullptr, ALGO_TYPE_STDNAND, PROG_API_FLASH) {
    ConstructFromParams(params, otp, dies, limit1, limit2, limit3, limit4, limit5, use8BitMarking);
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params,
                 NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type,
                 u64 limit1, u64 limit2, u64 limit3, u64 limit4, u64 limit5, bool use8BitMarking)
    : FlashAlg64(parms, pins, nullptr, groups, parms64, type, PROG_API_FLASH) {
    ConstructFromParams(params, otp, dies, limit1, limit2, limit3, limit4, limit5, use8BitMarking);
}

// Shared body of the two constructors that get a record with pins. The base class must be
// constructed already, since the device record is read through m_DevParms_p. The OTP and die
// records are kept as pointers, not copied, so they must outlive the engine.
void StdNand::ConstructFromParams(StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies, u64 limit1,
                                  u64 limit2, u64 limit3, u64 limit4, u64 limit5, bool use8BitMarking) {
    CopyParams(*params);
    m_SchemeLimits[0] = limit1;
    m_SchemeLimits[1] = limit2;
    m_SchemeLimits[2] = limit3;
    m_SchemeLimits[3] = limit4;
    m_SchemeLimits[4] = limit5;
    m_pOTPInfo = otp;
    m_pDieInfo = dies;
    m_bUse8BitBadBlockMarking = use8BitMarking;
    CtorInit();
    // Stands after CtorInit because CtorError frees the tables allocated there; before that call
    // their pointers hold no defined value. Other adapters may use whatever pin their record
    // names.
    if (m_DevParms_p->m_AdapterNum == kAdapterK219 && m_pinSE != kPinSeK219)
        CtorError(__LINE__, "m_pinSE must be A9 on adapter K219");
}

// Copies the geometry, timing and pins and puts the remaining state at its starting values. The
// pool block is raw memory, so a member that is set neither here nor in CtorInit or the base class
// keeps whatever bytes were there.
void StdNand::CopyParams(const StdNandParamsPins& params) {
    m_bb_mgr_p = nullptr;
    m_NandAPI_p = nullptr;
    m_AleStyle = params.m_AleStyle;
    m_DevBlocks = params.m_NumBlocks;
    m_NumImageBlocks = params.m_NumImageBlocks;
    m_BlkBadMax = params.m_BlkBadMax;
    m_StartBlockOffset = params.m_StartBlockOffset;
    m_KTStreamPos = ~u64(0);
    m_PagesPerBlock = params.m_PagesPerBlock;
    m_MainSize = params.m_MainSize;
    m_SpareSize = params.m_SpareSize;
    m_read_timeout = params.m_read_timeout;
    m_ResetTimeout = params.m_ResetTimeout;
    m_WaitStates = params.m_WaitStates;
    for (u32& left : m_BlockErrBitsLeft) left = ~u32(0);
    m_pinCE = params.m_pinCE;
    m_pinWE = params.m_pinWE;
    m_pinOE = params.m_pinOE;
    m_pinALE = params.m_pinALE;
    m_pinCLE = params.m_pinCLE;
    m_pinSE = params.m_pinSE;
    m_BBTypeFeatureName = params.m_BBTypeFeatureName;
    // The data width comes from the general device record, not from the NAND parameters.
    m_DataWidth = m_DevParms_p->m_DataWidth;
    m_VerifyStep = 1;
    m_bKnownAdapter = false;
    m_bBBMgrReady = false;
    m_bVerifyAfterProg = false;
    m_bProgramDone = false;
    m_bCheckBBMarkInImage = true;
    m_bForceOTPBlankCheck = false;
    m_bHardwareECC = false;
    m_bSkipFreePages = false;
    m_bSkipLastFreeSpace = false;
    m_PrimaryBadBlockInfo_p = nullptr;
    m_SecondaryBadBlockInfo_p = nullptr;
    for (u32& reg : m_DutDataReg_p) reg = 0;
    m_MarkBadResult = MARK_REQUEST_NONE;
    m_MarkPageBuf = nullptr;
    m_NumMarkPages = 0;
    m_DisabledDutMask = 0;
    m_FirstOpFlags = 0;
    // 0x40 selects bit 6, the ready flag in the usual NAND status byte.
    m_ReadyBitMask = 0x40;
    m_SingleDieInfo = NandDieInfo{};
    m_PreProgBlockSlots = 0;
    m_CompareMaskShadow = 0;
    m_ScanOption8 = 0;
    m_MarkPagesCount = -1;
    m_bCtorFailed = false;
}

// Second construction step: derives the bad-block mark defaults, reset options and page sizes from
// the device record and the copied parameters, and allocates the per-socket tables. Call it once
// per object, as a second call would lose the first tables.
void StdNand::CtorInit() {
    dbgprintf("StdNand CtorInit\n");
    m_AlgoType |= kInObjectPool;

    m_BBHandlingType = 0;
    m_bFill00InitialBB = false;
    m_pPageFreeStatus = nullptr;
    m_pBlockLastFreeSpaceBgnPage = nullptr;
    m_BBMarkStyle = BBMARK_DEFAULT;
    m_BBDetection = 0;
    m_PreProgBlocks = nullptr;
    m_bSafetyIDCheckOff = false;
    m_bReadDone = false;
    m_NewBadInfo_p = nullptr;
    m_uSdelayBusyPoll = 0;
    m_NumExtraIDs = 0;
    for (u16& id : m_ExtraIDs) id = 0xFFFF;
    m_ErrBitsAllowedPage = 0;
    m_ErrBitsSetting = 0;
    m_PrimaryBadBlockInfo_p = nullptr;
    m_SecondaryBadBlockInfo_p = nullptr;

    const u32 markDefault = m_DevParms_p->m_BBMarkDefault;
    // Bit 15 says that the record names the mark position itself and the low 15 bits hold it. So
    // 0x8000 means position 0, which differs from a plain 0: on an 8-bit device that would fall
    // through to position 5. With 0x8005 the position is 5 for either bus width.
    if (markDefault & 0x8000) {
        // 0xFF00 covers the upper half of a 16-bit word, which an 8-bit bus does not carry; a
        // 16-bit device gets an empty mask.
        m_DefaultBBMarkMask = m_DataWidth == 8 ? 0xFF00 : 0;
        m_BadBlkmarkOffset = markDefault & 0x7FFF;
    } else if (m_DataWidth == 8) {
        m_DefaultBBMarkMask = 0xFF00;
        m_BadBlkmarkOffset = 5;
    } else if (m_bUse8BitBadBlockMarking) {
        m_DefaultBBMarkMask = 0;
        m_BadBlkmarkOffset = 2;
    } else {
        m_DefaultBBMarkMask = 0;
        m_BadBlkmarkOffset = 0;
    }
    m_BBMarkCompMask = m_DefaultBBMarkMask;

    m_bResetBeforeProg = (m_DevParms_p->m_OptFlags2 & OptFlags2::RESET_BEFORE_PROGRAM) != 0;
    m_bResetBeforeRead = (m_DevParms_p->m_OptFlags2 & OptFlags2::RESET_BEFORE_READ) != 0;
    m_bKnownAdapter = IsLegacyAdapter(m_DevParms_p->m_AdapterNum);

    // The trailing parentheses zero the arrays, so every socket starts with a count of 0 and a
    // null list.
    m_NewBadCounts = new int[MAX_SOCKETS]();
    m_NewBadLists = new u32*[MAX_SOCKETS]();

    // Sizes in the record are in words of the bus width. 2048 + 64 words at 8 bits give 2112
    // bytes; 1024 + 32 words at 16 bits give the same 2112.
    m_PageWords = m_MainSize + m_SpareSize;
    m_PageBytes = m_PageWords * m_DataWidth / 8;
}

// A constructor error leaves no destructor to run, so the heap tables go
// first. Before signal 3 there is no host to raise through: the error is
// traced by the programmer services and the object is marked so CreateObj
// drops it.
void StdNand::CtorError(u16 line, const char* message) {
    // Set before the throw, because nothing after ExceptionThrow runs when it raises.
    m_bCtorFailed = true;
    delete[] m_NewBadLists;
    // The pointers are nulled because BuildInPool runs the destructor if ExceptionThrow returns,
    // and that would otherwise free both tables a second time.
    m_NewBadLists = nullptr;
    delete[] m_NewBadCounts;
    m_NewBadCounts = nullptr;
    LM_Phapi::ExceptionThrow(ERR_LAYOUT, line, kStdNandFile, message);
}

// Releases what the engine owns, each buffer by the allocator it came from: HostFree for host
// memory, delete[] for arrays made with new. A new buffer member must follow the same pairing.
// Members may be null, as they are after a failed construction.
StdNand::~StdNand() {
    dbgprintf("StdNand dtor\n");
    if (m_NandAPI_p) {
        m_NandAPI_p->DeleteObj();
        m_NandAPI_p = nullptr;
    }
    if (m_bb_mgr_p) {
        m_bb_mgr_p->DeleteObj();
        m_bb_mgr_p = nullptr;
    }
    HostFree(m_PrimaryBadBlockInfo_p);
    m_PrimaryBadBlockInfo_p = nullptr;
    HostFree(m_SecondaryBadBlockInfo_p);
    m_SecondaryBadBlockInfo_p = nullptr;
    HostFree(m_MarkPageBuf);
    m_MarkPageBuf = nullptr;
    // Only forgotten, not freed: the record belongs to whoever passed it to CreateObj.
    m_pOTPInfo = nullptr;
    delete[] m_NewBadLists;
    m_NewBadLists = nullptr;
    delete[] m_NewBadCounts;
    m_NewBadCounts = nullptr;
    delete[] m_NewBadInfo_p;
    m_NewBadInfo_p = nullptr;
    HostFree(m_pPageFreeStatus);
    m_pPageFreeStatus = nullptr;
    HostFree(m_pBlockLastFreeSpaceBgnPage);
    m_pBlockLastFreeSpaceBgnPage = nullptr;
    HostFree(m_PreProgBlocks);
    m_PreProgBlocks = nullptr;
}

// Answers null while no host interface is attached, so callers have to check the result.
void* StdNand::HostAlloc(u32 bytes) { return m_FlashAPI_p ? m_FlashAPI_p->MemAlloc(bytes) : nullptr; }

void StdNand::HostFree(void* buffer) {
    // Does nothing for a null buffer or without a host interface, which lets the destructor call
    // it unconditionally.
    if (buffer && m_FlashAPI_p) m_FlashAPI_p->MemFree(buffer);
}

// Keeps the low 16 bits only, because m_AlgoType also takes flags such as the kInObjectPool that
// CtorInit adds.
u32 StdNand::AlgoTypeGet() { return m_AlgoType & 0xFFFF; }

bool StdNand::IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out) {
    // Cleared for every query, including unknown ones, so the caller never reads a stale pointer.
    if (out) *out = nullptr;
    switch (query) {
    case ALG_QUERY_IMAGE_PAGING:
        return true;
    case ALG_QUERY_KINETRA:
        // This query is valid only once the NAND API object exists; asked earlier it raises
        // ERR_LAYOUT, which keeps the next line from using a null pointer.
        if (!m_NandAPI_p) ExcErrorMsg(ERR_LAYOUT, __LINE__, kStdNandFile, nullptr);
        return m_NandAPI_p->IsKTSupported() && !bDisable_KT;
    default:
        return false;
    }
}

int StdNand::Erase() {
    SwitchToDie(0, nullptr);
    // The device flag is tested first, so the bad-block manager is consulted only when the flag is
    // clear; in that case m_bb_mgr_p must already be set. Either condition sends the erase through
    // the scheme instead of over the full device.
    if ((m_DevParms_p->m_OptFlags3 & OptFlags3::ERASE_THROUGH_SCHEME) || m_bb_mgr_p->NeedBBMStyleErase()) return EraseUsingBBM();
    return EraseFullDevice();
}

// Has no protection step of its own: like the two operations below, it selects die 0 and reports a
// pass.
int StdNand::Protect() {
    dbgprintf("StdNand::Protect()\n");
    SwitchToDie(0, nullptr);
    return OP_PASS;
}

int StdNand::VerifySecProt() {
    SwitchToDie(0, nullptr);
    return OP_PASS;
}

int StdNand::ReadSecProt() {
    SwitchToDie(0, nullptr);
    return OP_PASS;
}

// Bits 8 to 11 hold the number of dies less one: 0 gives a single die, 0x300 gives 4, and 0xF00
// gives the maximum of 16.
u32 StdNand::NumDies() const { return ((m_DevParms_p->m_OptFlags3 >> 8) & 0xF) + 1; }
