// Initialize: the engine's per-block arrays, the FPGA interface, the scheme,
// every engine setting and the questions that shape later operations.
#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"

#include "ModuleNames.h"
#include "NANDAPI.h"
#include "StdNandSupport.h"
#include "ose.h"
#include "stdnand.h"

namespace {

constexpr int kMaxExtraIDs = 10;
constexpr u32 kMaxErrBitsPerPage = 14;
constexpr u32 kDefaultSchemeId = 1;
constexpr u32 kProgramJob = 1;
constexpr int kJobStringInitialize = 19;

const char kVerifyAfterProgramming[] = "Verify After Programming";
const char kVerifyLevel[] = "Verify Level";

// The default mark codes of 16-bit small-page devices follow the mark mask:
// whole word (0), low byte (0xFF00), high byte (0x00FF).
void AimDefaultMarkCodes(u16 mask) {
    u16 markCode = 0;
    switch (mask) {
    case 0x0000: markCode = 2; break;
    case 0xFF00: markCode = 4; break;
    case 0x00FF: markCode = 6; break;
    default: return;
    }
    for (u16& code : default_BBmark_16bitsmallpage) {
        if (code == 2 || code == 4 || code == 6) code = markCode;
        else if (code == 1 || code == 3 || code == 5) code = u16(markCode - 1);
    }
}

}  // namespace

void StdNand::Initialize() {
    dbgprintf("*******StdNand was built at %s*******************\n", __DATE__ " " __TIME__);
    AllocateBadBlockArrays();
    VTAlgorithm::Initialize();

    if (!m_NandAPI_p) m_NandAPI_p = NANDHardwareAPI::CreateObj();
    if (!m_NandAPI_p || m_NandAPI_p->Initialize(m_FlashAPI_p, m_bKnownAdapter) != 0)
        ExcErrorMsg(ERR_LAYOUT, __LINE__, kStdNandFile, "NandAPI initialize failed");

    ReadMarkSettings();

    const u32 delayCode = (m_DevParms_p->m_OptFlags2 >> 8) & 0xF;
    m_uSdelayBusyPoll = delayCode ? 50 * ((1u << delayCode) - 1) : 0;
    dbgprintf("m_uSdelayBusyPoll = #%d(uS)\n", int(m_uSdelayBusyPoll));

    ApplyFpgaSettings();

    BadBlockMgr::GetAllBBSchemes();
    if (!m_bb_mgr_p) BuildScheme();
    if (!m_bBBMgrReady) ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "Initialization failed");

    m_FlashAPI_p->JobStringGet(kJobStringInitialize);
    ReadJobSettings();
    for (int s = 0; s < MAX_SOCKETS; ++s) m_DutDataReg_p[s] = m_FlashAPI_p->FPGARegAddrGet(FpgaReg::DUT_DATA_0 + s);

    m_ReadyBitMask = 0x40;
    if (m_DevParms_p->m_OptFlags1 & (1u << 23)) {
        m_ReadyBitMask = u16(1u << ((m_DevParms_p->m_OptFlags1 >> 20) & 0x7));
        dbgprintf("Ready Bit status is 0x%X\n", m_ReadyBitMask);
    }

    ReadVerifySettings();
    if (!m_MarkPageBuf) m_MarkPageBuf = static_cast<u8*>(HostAlloc(m_PageBytes));
    if (!m_MarkPageBuf) ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "No enough memory m_MarkPageBuf");
    std::memset(m_MarkPageBuf, 0xFF, m_PageBytes);

    ReadFreePageSettings();
    ReadDetectionStyle();
    BuildDieTable();
    TraceDeviceOptions();
    PrepareBlocksToPreProgram();

    LM_Phapi::Post2EvtLog("While an addressed error report, The address is formatted as:\n");
    LM_Phapi::Post2EvtLog("BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n");

    u32 value = 0;
    m_bSafetyIDCheckOff = false;
    if (m_FlashAPI_p->SpecialFeatureGet("forcely close safety ID check", &value) && value) {
        m_bSafetyIDCheckOff = true;
        LM_Phapi::Post2EvtLog(
            "safety ID check(what is designed to make sure the chip is properly working while detect BB) had been "
            "forcely closed, NOT recommend!\n");
    }
    value = 0;
    m_bHardwareECC = m_FlashAPI_p->SpecialFeatureGet("Hardware ECC", &value) && value == 1;

    ApplyStreamedPathRules();
    ReadExtraIdSettings();
}

// The page engine's defaults and the device's parameters, when the FPGA has
// the page engine, then the pins the device's signals use.
void StdNand::ApplyFpgaSettings() {
    if (m_NandAPI_p->SpeedUpInstalled()) {
        NAND_API_PARMS parms;
        InitAPIParams(&parms);
        m_NandAPI_p->SetFPGADefaults();
        m_NandAPI_p->SM_InitNandParameters(&parms);
    }
    m_NandAPI_p->InitPins(PIN_NAME_E(m_pinCE), PIN_NAME_E(m_pinWE), PIN_NAME_E(m_pinOE), PIN_NAME_E(m_pinALE),
                          PIN_NAME_E(m_pinCLE));
}

void StdNand::InitAPIParams(NAND_API_PARMS* parms) {
    std::memset(parms, 0, sizeof *parms);
    parms->m_PageSize = m_PageWords;
    switch (m_AleStyle) {
    case 0: parms->m_NumAddrBytes = 3; break;
    case 1:
    case 2:
    case 4: parms->m_NumAddrBytes = 4; break;
    case 3:
    case 5:
    case 6:
    case 7: parms->m_NumAddrBytes = 5; break;
    default: ExcErrorMsg(ERR_LAYOUT, __LINE__, kStdNandFile, "m_AleStyle invalid");
    }
    parms->m_DataWidth = m_DataWidth;
    parms->m_WaitStates = m_WaitStates;
    parms->m_TwoByteReadCmd = (m_DevParms_p->m_OptFlags1 & OptFlags1::LARGE_PAGE) != 0;
    parms->m_uSdelayBusyPoll = m_uSdelayBusyPoll;
}

void StdNand::AllocateBadBlockArrays() {
    if (!m_PrimaryBadBlockInfo_p) {
        m_PrimaryBadBlockInfo_p = static_cast<u8*>(HostAlloc(m_DevBlocks));
        if (!m_PrimaryBadBlockInfo_p)
            ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "No enough memory m_PrimaryBadBlockInfo_p");
    }
    if (!m_SecondaryBadBlockInfo_p) {
        m_SecondaryBadBlockInfo_p = static_cast<u8*>(HostAlloc(m_DevBlocks));
        if (!m_SecondaryBadBlockInfo_p)
            ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "No enough memory m_SecondaryBadBlockInfo_p");
    }
}

void StdNand::ReadMarkSettings() {
    u32 value = 0;
    if (m_FlashAPI_p->SpecialFeatureGet("BB: max allowed", &value) && value < m_DevBlocks) m_BlkBadMax = value;

    const bool smallPage16 = m_DataWidth == 16 && m_MainSize < 1024;
    if (m_FlashAPI_p->SpecialFeatureGet("BB: mark position", &value) && value < m_SpareSize) {
        m_BadBlkmarkOffset = value;
        if (smallPage16) {
            for (int i = 0; i < 32; ++i) default_BBmark_16bitsmallpage[i] = 0;
            default_BBmark_16bitsmallpage[32] = 15;
            default_BBmark_16bitsmallpage[value] = 2;
        }
    }
    if (m_FlashAPI_p->SpecialFeatureGet("BB: mark mask", &value) && value != 0xFFFF && m_DataWidth > 8 &&
        !m_bUse8BitBadBlockMarking) {
        m_BBMarkCompMask = u16(value);
        if (smallPage16) AimDefaultMarkCodes(m_BBMarkCompMask);
    }
    dbgprintf("m_BlkBadMax = #%d, m_BadBlkmarkOffset = #%d, m_BBMarkCompMask = 0x%X\n", int(m_BlkBadMax),
              int(m_BadBlkmarkOffset), m_BBMarkCompMask);
}

void StdNand::BuildScheme() {
    BadBlockMgr::BB_SCHEME_PARAMS params;
    params.dev_blocks = m_DevBlocks;
    params.img_blocks = m_NumImageBlocks;
    params.pages_per_blk = m_PagesPerBlock;
    params.blk_bad_max = m_BlkBadMax;
    params.page_size = m_MainSize;
    params.spare_size = m_SpareSize;
    params.api_p = m_FlashAPI_p;
    params.data_width = m_DataWidth;
    params.die_avail_lo = u32(m_SchemeLimits[0]);
    params.die_data_lo = u32(m_SchemeLimits[1]);
    params.die_avail_hi = u32(m_SchemeLimits[3]);
    params.die_data_hi = u32(m_SchemeLimits[4]);
    params.whole_avail_size = u32(m_SchemeLimits[2]);

    m_bb_mgr_p = BadBlockMgr::Construct(&params, m_BBTypeFeatureName);
    if (!m_bb_mgr_p) return;

    const u32 schemeOffset = m_bb_mgr_p->GetBadBlockMarkOffset();
    if (schemeOffset) {
        // Only the low byte counts; a position outside the spare area would
        // make the mark scan read past the page.
        const u32 position = schemeOffset & 0xFF;
        if (position >= m_SpareSize)
            StdNandErrorf(ERR_LAYOUT, __LINE__, "Bad block mark offset %u beyond spare area of %u words", unsigned(position),
                          unsigned(m_SpareSize));
        m_BadBlkmarkOffset = position;
    }
    m_bb_mgr_p->Initialize();
    m_bb_mgr_p->NewImageDataNotify();
    m_bBBMgrReady = true;
}

void StdNand::ReadJobSettings() {
    u32 value = 0;
    if (m_FlashAPI_p->SpecialFeatureGet("Check BB Marker In DataFile", &value)) m_bCheckBBMarkInImage = value != 0;

    value = 0;
    m_FlashAPI_p->SpecialFeatureGet("Error bits allowed in one page", &value);
    if (value > kMaxErrBitsPerPage)
        ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "Error bits allowed in one page exceeds maximum of 16");
    m_ErrBitsSetting = value;
    m_ErrBitsAllowedPage = value;
    StdNandLogf("Error bits allowed in one page=%d", int(value));

    value = 0;
    m_bForceOTPBlankCheck = m_FlashAPI_p->SpecialFeatureGet("Force OTP Blank Check", &value) && value;
    if (m_bForceOTPBlankCheck) dbgprintf("Force OTP Blank Check Enabled \n");

    value = kDefaultSchemeId;
    m_FlashAPI_p->SpecialFeatureGet("Bad block handling type", &value);
    m_BBHandlingType = value;
    if (m_BBHandlingType == 0)
        dbgprintf("Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n");

    value = 0;
    m_bFill00InitialBB = false;
    if (m_FlashAPI_p->SpecialFeatureGet("Fill00 to Initial BB", &value) && value) {
        if (m_FlashAPI_p->JobTypeGet() != int(kProgramJob))
            ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "\"Fill00 to Initial BB\" can only be used in Program Job");
        m_bFill00InitialBB = true;
        dbgprintf("For intial bad blocks, Fill main area of the pages which exist BB mark to 0x00\n");
    }
}

void StdNand::ReadVerifySettings() {
    u32 value = 0;
    if (m_FlashAPI_p->SpecialFeatureGet(kVerifyAfterProgramming, &value)) {
        if (value > 1) StdNandErrorf(ERR_SETTINGS, __LINE__, "Unexpected setting for %s", kVerifyAfterProgramming);
        m_bVerifyAfterProg = value == 1;
    }
    StdNandLogf("%s=%d", kVerifyAfterProgramming, m_bVerifyAfterProg ? 1 : 0);

    u32 level = 100;
    m_FlashAPI_p->SpecialFeatureGet(kVerifyLevel, &level);
    switch (level) {
    case 10: m_VerifyStep = 10; break;
    case 25: m_VerifyStep = 4; break;
    case 50: m_VerifyStep = 2; break;
    case 100: m_VerifyStep = 1; break;
    default: StdNandErrorf(ERR_SETTINGS, __LINE__, "Unexpected setting for %s", kVerifyLevel);
    }
    StdNandLogf("%s=%d", kVerifyLevel, int(level));
}

void StdNand::ReadFreePageSettings() {
    u32 value = 0;
    m_bSkipFreePages = m_FlashAPI_p->SpecialFeatureGet("Skip Free Pages", &value) && value;
    value = 0;
    m_bSkipLastFreeSpace = m_FlashAPI_p->SpecialFeatureGet("Skip Last Free Space", &value) && value;
    if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return;

    if (m_bSkipFreePages) dbgprintf("Within a block, Free Pages which is filled with all 0xFF will skip programming\n");
    if (m_bSkipLastFreeSpace)
        dbgprintf(
            "Within a block, The last Free spaces which all pages are filled with all 0xFF will skip programming\n");

    const u32 bitmapBytes = m_NumImageBlocks * m_PagesPerBlock / 8;
    if (!m_pPageFreeStatus) m_pPageFreeStatus = static_cast<u8*>(HostAlloc(bitmapBytes));
    if (!m_pPageFreeStatus) ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "No enough space for m_pPageFreeStatus");
    if (!m_pBlockLastFreeSpaceBgnPage)
        m_pBlockLastFreeSpaceBgnPage = static_cast<u16*>(HostAlloc(m_NumImageBlocks * sizeof(u16)));
    if (!m_pBlockLastFreeSpaceBgnPage)
        ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "No enough space for m_pBlockLastFreeSpaceBgnPage");
    std::memset(m_pPageFreeStatus, 0, bitmapBytes);
    for (u32 b = 0; b < m_NumImageBlocks; ++b) m_pBlockLastFreeSpaceBgnPage[b] = 0xFFFF;
}

void StdNand::ReadDetectionStyle() {
    u32 value = 0;
    m_FlashAPI_p->SpecialFeatureGet("bad block detection", &value);
    m_BBDetection = value;
    if (!m_BBDetection) return;

    m_BBMarkStyle = m_bb_mgr_p->BB_QueryStyle();
    LM_Phapi::Post2EvtLog(
        "WARNNING! Use BBM specified BB mark style, this should normally only be for RE-PROGRAMMING!\n");
    LM_Phapi::Post2EvtLog("Please NOT put on programmed chips and blank chips together!\n");
    switch (m_BBMarkStyle) {
    case BBMARK_DEFAULT: LM_Phapi::Post2EvtLog("BBM Use BBMARK_DEFAULT BB mark style\n"); break;
    case BBMARK_PAGECHECK: LM_Phapi::Post2EvtLog("BBM Use BBMARK_PAGECHECK BB mark style\n"); break;
    case BBMARK_TABLE: LM_Phapi::Post2EvtLog("BBM Use BBMARK_TABLE BB mark style\n"); break;
    default: ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "Error: Unknown BB MARK STYLE");
    }
}

void StdNand::BuildDieTable() {
    if (m_pDieInfo) return;
    if (NumDies() > 1) ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "Error: No die info while die numbers > 1");
    m_SingleDieInfo = NandDieInfo{};
    m_SingleDieInfo.m_DieID = m_DevParms_p->m_DevID;
    m_SingleDieInfo.m_pinCE = m_pinCE;
    m_SingleDieInfo.m_FirstBlock = 0;
    m_SingleDieInfo.m_LastBlock = m_DevBlocks - 1;
    m_pDieInfo = &m_SingleDieInfo;
}

void StdNand::TraceDeviceOptions() {
    const u32 flags3 = m_DevParms_p->m_OptFlags3;
    dbgprintf("bad block detection is #%d\n", int(m_BBDetection));
    dbgprintf("StdNand::Initialize DieNumber = #%d\n", int(NumDies()));
    if (flags3 & OptFlags3::SUBTRACT_STARTBLK) dbgprintf("SUBTRACT_STARTBLK for die block translate = true\n");
    if (flags3 & OptFlags3::FORCE_STANDARD_PATH) dbgprintf("Force QXII to use std mode\n");
    if (m_PageBytes % 4) dbgprintf("Warnning, pagesize = #%dB not 4bytes aligned!\n", int(m_PageBytes));
    if (m_bb_mgr_p->BBMDisturbBlankCheck())
        dbgprintf(
            "BBMDisturbBlankCheck return true, Please note it might not work properly while multi-die "
            "supportted!\n");
}

void StdNand::PrepareBlocksToPreProgram() {
    const u32 count = m_bb_mgr_p->GetNumBlocksPreProg();
    if (count == 0) return;
    HostFree(m_PreProgBlocks);
    m_PreProgBlocks = static_cast<u8*>(HostAlloc(count + 5));
    m_PreProgBlockSlots = 0;
    if (!m_PreProgBlocks) ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "No enough memory m_PreProgBlocks");
    m_PreProgBlockSlots = count + 5;
    std::memset(m_PreProgBlocks, 0, m_PreProgBlockSlots);
    dbgprintf("#%d blocks needs to be pre-programmed!\n", int(count));
}

void StdNand::ApplyStreamedPathRules() {
    const bool disabledBefore = bDisable_KT;
    bool ruled = false;
    if (m_bSkipFreePages || m_bSkipLastFreeSpace) {
        ruled = true;
        LM_Phapi::Post2EvtLog("Disable KT as Skip Free Pages enabled.\n");
    }
    const u32 programBlocks = m_bb_mgr_p->NumBlocksProgGet();
    for (u32 block = 0; block < programBlocks; ++block) {
        if (m_FlashAPI_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, block + m_StartBlockOffset) && QueryExpOnChipECCState(int(block))) {
            ruled = true;
            LM_Phapi::Post2EvtLog("Disable KT as On-Chip ECC enabled.\n");
            break;
        }
    }
    if (NumDies() > 1) {
        ruled = true;
        LM_Phapi::Post2EvtLog("Disable KT as Multi-Dies not supported yet\n");
    }
    u32 value = 0;
    if (m_FlashAPI_p->SpecialFeatureGet("Disable Kinetra", &value) && value) {
        ruled = true;
        LM_Phapi::Post2EvtLog("Disable KT as special feature disabled it\n");
    }
    if (ruled) bDisable_KT = true;
    if (!ruled && !disabledBefore) {
        LM_Phapi::Post2EvtLog("WARNNING: Kinetra can't fully support checking BB mark within data file\n");
        LM_Phapi::Post2EvtLog("Kinetra can be disabled via speical feature [Disable Kinetra]\n");
    }
}

void StdNand::ReadExtraIdSettings() {
    u32 value = 0;
    m_FlashAPI_p->SpecialFeatureGet("extra ID: check extra IDs", &value);
    m_NumExtraIDs = (value >= 1 && value <= u32(kMaxExtraIDs)) ? int(value) : 0;
    for (int i = 1; i <= m_NumExtraIDs; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "extra ID: %dth ID value", i);
        u32 id = 0xFFFF;
        m_FlashAPI_p->SpecialFeatureGet(name, &id);
        m_ExtraIDs[i - 1] = u16(id);
    }
    if (m_NumExtraIDs == 0) return;
    char line[160];
    std::snprintf(line, sizeof line, "check #%d extra IDs: ", m_NumExtraIDs);
    for (int i = 0; i < m_NumExtraIDs; ++i) {
        const std::size_t used = std::strlen(line);
        std::snprintf(line + used, sizeof line - used, "_0x%X", m_ExtraIDs[i]);
    }
    LM_Phapi::Post2EvtLog(line);
}
