// Program operation on the standard path: the host's Program, the first
// Program's once-per-device work, the block and page loops that write the
// image through the FPGA's data ports, the page-program status checks every
// program path shares, and the blocks the scheme wants written first.
#include <cstring>

#include "LM_Phapi.h"

#include "ModuleNames.h"
#include "NANDAPI.h"
#include "RegAccess.h"
#include "StdNandSupport.h"
#include "ose.h"
#include "stdnand.h"

// Highest logical block whose pages were examined for free pages. It only
// grows, for the module's lifetime (a new load starts it at 0): the bitmap is
// filled on the first ascending pass over the image and reused afterwards.
u32 LastFreeCheckBlock = 0;

namespace {

constexpr u8 kAllSockets = 0xFF;

}  // namespace

// ---- the host operation ----------------------------------------------------

int StdNand::Program(ImagePageInfo& window) {
    SwitchToDie(0, nullptr);
    const bool firstProgram = (m_FirstOpFlags & 0x01) != 0;
    if (firstProgram && m_MarkBadResult == MARK_REQUEST_WRITE) WriteNewBadBlocks();
    if (ResetDevice() != 0) return OP_PROG_FAIL;
    ChipEnable(0);

    if (firstProgram) {
        u32 fillWithZero = 0;
        m_FlashAPI_p->SpecialFeatureGet("Fill bad block with zero", &fillWithZero);
        if (m_bb_mgr_p->FillBadBlocksWithZeros() == 1) fillWithZero = 1;
        if (fillWithZero == 1) FillBadBlock();
        u32 handlingType = 0;
        m_FlashAPI_p->SpecialFeatureGet("Bad block handling type", &handlingType);
        if (handlingType == 0x58) MarkBadBlock();
        OP_RESULT_E preProgrammed = PreProgVeriBlocks();
        if (preProgrammed != OP_PASS) return preProgrammed;
    }

    const OP_RESULT_E result = WindowOperation(window, AlgorithmTypes::PROGRAM);
    m_FirstOpFlags &= u8(~0x01);
    return result;
}

// ---- what every path shares ----------------------------------------------------

bool StdNand::UseStandardPath() {
    return (m_DevParms_p->m_OptFlags3 & OptFlags3::FORCE_STANDARD_PATH) != 0 || !m_NandAPI_p->SpeedUpInstalled();
}

// Program and Verify of a window: the standard path, the streamed path for a
// stream window when the FPGA has it, else the FPGA fast mode; after a pass,
// the one-time-programmable area and a device reset.
OP_RESULT_E StdNand::WindowOperation(ImagePageInfo& window, AlgorithmTypes::DEV_OP_E kind) {
    const bool program = kind == AlgorithmTypes::PROGRAM;
    OP_RESULT_E result;
    if (UseStandardPath()) {
        result = program ? Program_Std(window) : Verify_Std(window);
    } else if (IsSupported(AlgorithmTypes::ALG_QUERY_KINETRA, nullptr) &&
               window.paging_kind == ImagePageInfo::kStreamWindow) {
        result = PV_KT(window, kind);
    } else {
        result = program ? Program_SM(window) : Verify_SM(window);
    }
    if (result == OP_PASS) {
        if (m_pOTPInfo) result = program ? ProgramOTP(window) : VerifyOTP(window);
        if (result == OP_PASS && ResetDevice() != 0) result = program ? OP_PROG_FAIL : OP_VERIFY_FAIL;
    }
    return result;
}

// The window's block loop ends at the window's end, or at the scheme's block
// count when that is lower.
u32 StdNand::WindowEndBlock(const ImagePageInfo& window, u32 schemeBlocks) const {
    const u32 windowEnd = window.first_blk + window.num_blks;
    return schemeBlocks < windowEnd ? schemeBlocks : windowEnd;
}

// The first word of the host's current-operation record, 0 when it has none.
u32 StdNand::HostOperation() {
    const u32* operation = m_FlashAPI_p->CurrentOperationGet();
    return operation ? operation[0] : 0;
}

// Blocks of the scheme a run covers: its read blocks over the host's
// operation 13, else its program blocks.
u32 StdNand::SchemeBlocksFor(u32 hostOperation) {
    return hostOperation == 13 ? m_bb_mgr_p->NumBlocksReadGet() : m_bb_mgr_p->NumBlocksProgGet();
}

bool StdNand::StopRequested(OP_RESULT_E& result) {
    if (m_FlashAPI_p->SysEvtChk() == 0) return false;
    result = OP_ABORTED;
    return true;
}

// The standard translation: the scheme maps the logical block on each socket
// in its range; outside it the logical block is the device block.
StdNand::BlockPlace StdNand::PlaceOfBlock(u32 logicalBlock) {
    BlockPlace place;
    for (u32& devBlock : place.devBlocks) devBlock = logicalBlock;
    BlockNumTranslate(logicalBlock, place.devBlocks, place.dieBlocks, place.dieIndex);
    return place;
}

StdNand::SchemePage StdNand::PageFromScheme(ImagePageInfo& window, u32 logicalBlock, u32 page) {
    SchemePage scheme = {m_bb_mgr_p->NumWordsProgPerPageGet(logicalBlock, page),
                         BadBlockMgr::DATA_MODE_SHARED,
                         {nullptr, nullptr, nullptr, nullptr},
                         0};
    m_bb_mgr_p->PageDataGet(logicalBlock, page, scheme.mode, scheme.data, window);
    scheme.sockets = CheckDutlife(scheme.mode, const_cast<const u8**>(scheme.data)) & 0x0F;
    return scheme;
}

// ---- the standard path -------------------------------------------------------

OP_RESULT_E StdNand::Program_Std(ImagePageInfo& window) {
    dbgprintf("StdNand::Program() blk %d to %d\n", int(window.first_blk),
              int(window.first_blk + window.num_blks - 1));
    const u32 endBlock = WindowEndBlock(window, m_bb_mgr_p->NumBlocksProgGet());

    OP_RESULT_E result = OP_PASS;
    if (ResetDevice() != 0) result = OP_PROG_FAIL;
    ChipEnable(0);
    m_bProgramDone = false;
    m_bProgPending = false;

    for (u32 block = window.first_blk; result == OP_PASS && block < endBlock; ++block) {
        if (StopRequested(result)) break;
        if (!m_FlashAPI_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, block + m_StartBlockOffset)) continue;
        BlockPlace place = PlaceOfBlock(block);
        result = OnEachDieOf(place.dieIndex, [&] {
            return ProgramBlock_Std(window, block, place.dieBlocks) != OP_PASS ? OP_PROG_FAIL : OP_PASS;
        });
    }

    result = FinishProgramPass(result);
    if (result == OP_PASS) m_bProgramDone = true;
    return result;
}

OP_RESULT_E StdNand::ProgramBlock_Std(ImagePageInfo& window, u32 logicalBlock, u32 dieBlocks[MAX_SOCKETS]) {
    CheckBlockFreePages(window, logicalBlock);
    OP_RESULT_E result = OP_PASS;
    for (u32 page = 0; result == OP_PASS && page < m_PagesPerBlock; ++page) {
        SchemePage scheme{};
        if (!PageToProgram(window, logicalBlock, page, scheme)) continue;

        // The previous page's status is read while every socket that
        // programmed it is still enabled: a socket sitting out this page
        // would otherwise never have that status looked at.
        result = GetProgResult(logicalBlock, dieBlocks, page);
        if (result != OP_PASS) break;

        const bool someSockets = scheme.sockets != 0x0F;
        if (someSockets) SetDutsState(scheme.sockets);
        if (BlkAddSet(NandCmd::PROGRAM, false, logicalBlock, dieBlocks, page, m_DevParms_p->m_ProgBusyCount, false) != 0) {
            if (someSockets) SetDutsState(kAllSockets);
            return OP_ADDR_FAIL;
        }
        if (scheme.mode == BadBlockMgr::DATA_MODE_SHARED) {
            PageProgramGang(scheme.data[0], scheme.words);
        } else if (scheme.mode == BadBlockMgr::DATA_MODE_PER_SOCKET) {
            PageWritePerSocket(scheme.data, scheme.words);
        }
        CommandCycle(NandCmd::PROGRAM_CONFIRM);
        ShortSpin(10);
        if (m_DevParms_p->m_OptFlags1 & OptFlags1::STATUS_EVERY_PAGE) result = GetProgResult(logicalBlock, dieBlocks, page);
        if (someSockets) SetDutsState(kAllSockets);
    }
    return result;
}

// A page of a program loop: false when it is skipped as free or no socket
// takes part; otherwise `scheme` holds its data, whose marks are checked.
bool StdNand::PageToProgram(ImagePageInfo& window, u32 logicalBlock, u32 page, SchemePage& scheme) {
    if (SkipPageAsFree(logicalBlock, page)) return false;
    scheme = PageFromScheme(window, logicalBlock, page);
    if (scheme.sockets == 0) return false;
    CheckPageForImageMark(scheme.words, scheme.data, scheme.mode, logicalBlock, page);
    return true;
}

// The image mark check of a block's mark pages, until a pass completed.
void StdNand::CheckPageForImageMark(u32 words, u8* data[MAX_SOCKETS], BadBlockMgr::DATA_MODE_E mode,
                                    u32 logicalBlock, u32 page) {
    if (!m_bCheckBBMarkInImage || m_bProgramDone) return;
    bool markPage = false;
    const int markPages = GetBBMarkPages(int(logicalBlock));
    for (int k = 0; k < markPages && !markPage; ++k) {
        markPage = u32(GetRealBBMarkPage(int(logicalBlock), k)) == page;
    }
    if (!markPage) return;
    u16* codes = nullptr;
    if (m_bb_mgr_p->HasSpecialBBmark()) {
        codes = m_bb_mgr_p->GetSpecialBBmark();
    } else if (m_DataWidth == 16 && words < 1024) {
        codes = default_BBmark_16bitsmallpage;
    }
    CheckImageBadBlkmark(words, data, mode, logicalBlock, page, codes);
}

// One page with its own data per socket: each write cycle carries every
// socket's word through the per-socket registers, as an address cycle does.
void StdNand::PageWritePerSocket(u8* data[MAX_SOCKETS], u32 words) {
    for (u32 w = 0; w < words; ++w) {
        u16 perSocket[MAX_SOCKETS];
        for (int s = 0; s < MAX_SOCKETS; ++s) perSocket[s] = data[s] ? DeviceWordAt(data[s], w) : u16(0);
        m_NandAPI_p->PerSocketCycle(perSocket, false, false);
    }
}

// Word `index` of a page buffer as the device bus carries it: a byte on
// 8-bit devices, a big-endian 16-bit word on 16-bit devices (the board's own
// order, kept on every host).
u16 StdNand::DeviceWordAt(const u8* data, u32 index) const {
    if (m_DataWidth == 8) return data[index];
    return u16(data[2 * index] << 8 | data[2 * index + 1]);
}

u8 StdNand::CheckDutlife(BadBlockMgr::DATA_MODE_E mode, const u8* data[MAX_SOCKETS]) {
    if (mode == BadBlockMgr::DATA_MODE_SHARED) return data[0] ? kAllSockets : 0;
    int present = 0;
    for (int s = 0; s < MAX_SOCKETS; ++s) present += data[s] ? 1 : 0;
    if (present == MAX_SOCKETS) return kAllSockets;
    if (present == 0) return 0;
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    const u8 active = LM_Phapi::ActiveDUTMaskGet();
    u8 sockets = active;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!data[s]) sockets &= u8(~(1u << s));
    }
    return sockets == active ? kAllSockets : sockets;
}

// ---- free pages --------------------------------------------------------------

int StdNand::CheckBlockFreePages(ImagePageInfo& window, u32 logicalBlock) {
    if (LastFreeCheckBlock > logicalBlock) {
        ++LastFreeCheckBlock;
        return 1;
    }
    LastFreeCheckBlock = logicalBlock;
    if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return 1;
    if (!m_pPageFreeStatus || logicalBlock >= m_NumImageBlocks) return 1;

    for (u32 page = 0; page < m_PagesPerBlock; ++page) {
        u32 words = m_bb_mgr_p->NumWordsProgPerPageGet(logicalBlock, page);
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
        u8* data[MAX_SOCKETS] = {nullptr, nullptr, nullptr, nullptr};
        m_bb_mgr_p->PageDataGet(logicalBlock, page, mode, data, window);
        if (mode == BadBlockMgr::DATA_MODE_SHARED && data[0]) CheckPageFree(data[0], logicalBlock, page, u16(words));
    }

    if (m_bSkipLastFreeSpace && m_pBlockLastFreeSpaceBgnPage) {
        for (u32 page = m_PagesPerBlock; page-- > 0;) {
            const u32 bit = logicalBlock * m_PagesPerBlock + page;
            if (!(m_pPageFreeStatus[bit / 8] & (1u << (bit % 8)))) break;
            m_pBlockLastFreeSpaceBgnPage[logicalBlock] = u16(page);
        }
    }
    return 1;
}

// ---- page-program status ----------------------------------------------------

// Polls the program status the compare ports expect (only the ready bit,
// bit 7 not write-protected and bit 0 failed are compared) after the status
// command. Answers the sockets still differing after the last poll, 0 when
// all passed or no poll is allowed.
u16 StdNand::ProgStatusPoll() {
    const int polls = int(m_DevParms_p->m_ProgBusyCount);
    u16 failing = 0;
    for (int i = 0; i < polls; ++i) {
        failing = GangRead();
        if (failing == 0) return 0;
        if (m_DevParms_p->m_OptFlags3 & OptFlags3::DOUBLE_ID_COMMAND) CommandCycle(NandCmd::READ_STATUS);
        ShortSpin(10);
    }
    return failing;
}

void StdNand::ProgStatusExpect() {
    CompareSet(u16(m_ReadyBitMask | 0x80), u16(~(m_ReadyBitMask | 0x81)));
}

// The address a failure found by the check before `page` belongs to: the page
// programmed last, not the one about to be. The check then notes `page` as
// the next program to look at; a page number past the block (the fast path's
// check of its last started page) starts nothing.
u32 StdNand::ProgFailAddress(u32 logicalBlock, u32 page) {
    const u32 address = m_bProgPending ? m_PendingProgAddr : DeviceAddrCompute(logicalBlock, page);
    m_bProgPending = page < m_PagesPerBlock;
    if (m_bProgPending) m_PendingProgAddr = DeviceAddrCompute(logicalBlock, page);
    return address;
}

u16 StdNand::CompareDataReadBack() {
    return IoRead16(m_CompareDataPort_p);
}

OP_RESULT_E StdNand::GetProgResult(u32 logicalBlock, u32 dieBlocks[MAX_SOCKETS], u32 page) {
    ProgStatusExpect();
    u16 failing;
    if (UseStandardPath()) {
        if (m_uSdelayBusyPoll != 0) ShortSpin(10 * m_uSdelayBusyPoll);
        CommandCycle(NandCmd::READ_STATUS);
        failing = ProgStatusPoll();
    } else {
        failing = m_NandAPI_p->SM_ProgData_GetResult();
    }
    const u32 address = ProgFailAddress(logicalBlock, page);
    if (failing == 0) return OP_PASS;
    return ReportProgFailure(failing, address);
}

// Reports the sockets whose page program at `address` failed; OP_PROG_FAIL
// when none is left.
OP_RESULT_E StdNand::ReportProgFailure(u16 failing, u32 address) {
    dbgprintf("Program fail, log_blk %d, page %d\n", int(address >> 12), int(address & 0xFFF));
    if (!MisCompare(AlgorithmTypes::PROGRAM, u8(failing), address, CompareDataReadBack())) return OP_PROG_FAIL;
    return OP_PASS;
}

OP_RESULT_E StdNand::ProgStatusCheck() {
    CommandCycle(NandCmd::READ_STATUS);
    ProgStatusExpect();
    const u16 failing = ProgStatusPoll();
    m_bProgPending = false;
    if (failing == 0) return OP_PASS;
    if (!MisCompare(AlgorithmTypes::PROGRAM, u8(failing), 0, CompareDataReadBack())) return OP_PROG_FAIL;
    return OP_PASS;
}

// The end of every program pass: the final status check after a pass that
// held, then a device reset.
OP_RESULT_E StdNand::FinishProgramPass(OP_RESULT_E result) {
    if (result == OP_PASS) result = ProgStatusCheck();
    if (ResetDevice() != 0) result = OP_PROG_FAIL;
    return result;
}

// ---- blocks the scheme wants written first -----------------------------------

// First byte of a sector in the image, counted in bytes of the device's
// records: from the sector table, or walked through the sector groups.
u32 StdNand::SectorFirstByte(u32 sector) {
    if (m_DevSectors_p) return m_DevSectors_p[sector].m_Start;
    const DEVSECTORGROUPS* groups = GetDevSectorGroups();
    if (!groups) return 0;
    u32 before = 0;
    for (const DEVSECTORGROUPS* g = groups; g->m_NumSectors != 0 && g->m_SectorSize != 0; ++g) {
        if (sector < before + g->m_NumSectors) return u32(g->m_Start + u64(sector - before) * g->m_SectorSize);
        before += g->m_NumSectors;
    }
    return 0;
}

// The scheme's block count is asked again at every step and may exceed what
// Initialize made room for: the record grows, so that power-up switches every
// flag held off here back on. False when the host has no memory for it.
bool StdNand::PreProgRecordReady(u32 index) {
    if (index < m_PreProgBlockSlots) return true;
    const u32 slots = index + 5;
    u8* grown = static_cast<u8*>(HostAlloc(slots));
    if (!grown) return false;
    std::memset(grown, 0, slots);
    if (m_PreProgBlocks) std::memcpy(grown, m_PreProgBlocks, m_PreProgBlockSlots);
    HostFree(m_PreProgBlocks);
    m_PreProgBlocks = grown;
    m_PreProgBlockSlots = slots;
    return true;
}

OP_RESULT_E StdNand::PreProgVeriBlocks() {
    if (int(m_bb_mgr_p->GetNumBlocksPreProg()) <= 0) return OP_PASS;
    dbgprintf("STDNAND::PreProgVeriBlocks()\n");
    SwitchToDie(0, nullptr);

    const u32 blockBytes = m_PageBytes * m_PagesPerBlock;
    u8* buffer = static_cast<u8*>(HostAlloc(blockBytes));
    if (!buffer) ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "No Enough Memory!");
    ImagePageInfo window;
    std::memset(&window, 0, sizeof window);
    window.num_blks = 1;
    window.paging_kind = 0;
    window.stream_pos = ImagePageInfo::kNoStreamPos;

    OP_RESULT_E result = OP_PASS;
    for (u32 i = 0; result == OP_PASS && i < m_bb_mgr_p->GetNumBlocksPreProg(); ++i) {
        u32 devBlocks[MAX_SOCKETS] = {kNoBlock, kNoBlock, kNoBlock, kNoBlock};
        u32 block = u32(m_bb_mgr_p->GetPreProgBlock(i, devBlocks));
        window.beg_data_p = buffer;
        if (block < m_NumImageBlocks) {
            if (!m_FlashAPI_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, block)) continue;
            u32 firstByte = SectorFirstByte(block);
            u32 offset = firstByte * (m_DataWidth / 8);
            if (m_DataWidth % 8 != 0) {
                dbgprintf("STDNAND::PreProgVeriBlocks() (m_DataWidth %% 0x08) != 0x00, maybe cause problem\n");
                offset = firstByte / 8 * m_DataWidth;
            }
            if (m_FlashAPI_p->ImageDataRead(offset, &window.beg_data_p, blockBytes) < blockBytes || !window.beg_data_p) {
                HostFree(buffer);
                ExcErrorMsg(ERR_LAYOUT, __LINE__, kStdNandFile, "ImageBufGet Failed");
            }
            if (!PreProgRecordReady(i)) {
                HostFree(buffer);
                ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "No enough memory m_PreProgBlocks");
            }
            m_FlashAPI_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, block, 0);
            m_PreProgBlocks[i] = 1;
        } else {
            std::memset(buffer, 0xFF, blockBytes);
            block = m_DevBlocks - 1;
        }
        // The window ends at its last valid byte, wherever the host put the data.
        window.end_data_p = window.beg_data_p + blockBytes - 1;
        if (StopRequested(result)) break;
        window.first_blk = block;
        window.beg_offset_lo = block * blockBytes;

        u32 dieBlocks[MAX_SOCKETS];
        u32 dieIndex[MAX_SOCKETS];
        BlockNumTranslate(kNoBlock, devBlocks, dieBlocks, dieIndex);
        result = OnEachDieOf(dieIndex, [&] {
            if (ProgramBlock_Std(window, block, dieBlocks) != OP_PASS) return OP_PROG_FAIL;
            if (VerifyBlock_Std(window, block, dieBlocks) != OP_PASS) return OP_VERIFY_FAIL;
            return OP_PASS;
        });
    }
    HostFree(buffer);
    if (result != OP_PASS) return result;

    result = ProgStatusCheck();
    if (result != OP_PASS) return result;
    SwitchToDie(0, nullptr);
    if (ResetDevice() != 0) return OP_PROG_FAIL;
    ChipEnable(0);
    return OP_PASS;
}
