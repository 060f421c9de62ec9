// FPGA fast mode: program, verify and blank check with the FPGA's page
// engine. The engine still walks blocks and pages and asks the scheme for
// every page, but the FPGA moves a whole page from its block RAM to every
// socket, or reads and compares one, by itself. Page p's address and data go
// into one block-RAM bank while the FPGA works on page p - 1 from the other;
// page p - 1's result is collected before page p starts.
//
// A page-engine result is collected only for a page that was started, and
// before the socket selection changes: only pages whose data differ per
// socket leave sockets out, and those go through the standard per-socket
// transfer with the page engine's switches reset, so the page engine is idle
// whenever the sockets change.
#include <cstring>

#include "LM_Phapi.h"

#include "ModuleNames.h"
#include "NANDAPI.h"
#include "RegAccess.h"
#include "StdNandSupport.h"
#include "ose.h"
#include "stdnand.h"

namespace {

constexpr u8 kAllSockets = 0xFF;
constexpr u8 kEverySocket = 0x0F;

}  // namespace

// ---- program ---------------------------------------------------------------

OP_RESULT_E StdNand::Program_SM(ImagePageInfo& window) {
    const u32 endBlock = WindowEndBlock(window, m_bb_mgr_p->NumBlocksProgGet());
    dbgprintf("StdNand::Program_SM() blk %d to %d\n", int(window.first_blk), int(endBlock - 1));
    if (window.first_blk >= endBlock) return OP_PASS;

    NANDHardwareAPI& fpga = *m_NandAPI_p;
    OP_RESULT_E result = OP_PASS;
    if (ResetDevice() != 0) result = OP_PROG_FAIL;
    ChipEnable(0);
    if (m_FlashAPI_p->SysEvtChk() != 0) result = OP_ABORTED;

    GangRead();
    fpga.SM_Clear();
    // With "Verify After Programming" the FPGA reads back and compares each
    // page right after programming it.
    fpga.SM_SetInterleavedVerify(m_bVerifyAfterProg);
    CompareMaskSet(m_DefaultBBMarkMask);
    m_bProgPending = false;

    for (u32 block = window.first_blk; result == OP_PASS && block < endBlock; ++block) {
        if (StopRequested(result)) break;
        if (!m_FlashAPI_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, block)) continue;
        BlockPlace place = PlaceOfBlock(block);
        fpga.SM_ResetSwitchMask();
        result = OnEachDieOf(place.dieIndex, [&] {
            return ProgramBlock_SM(window, block, place.dieBlocks) != OP_PASS ? OP_PROG_FAIL : OP_PASS;
        });
    }

    fpga.SM_ResetSwitchMask();
    return FinishProgramPass(result);
}

OP_RESULT_E StdNand::ProgramBlock_SM(ImagePageInfo& window, u32 logicalBlock, u32 dieBlocks[MAX_SOCKETS]) {
    CheckBlockFreePages(window, logicalBlock);
    NANDHardwareAPI& fpga = *m_NandAPI_p;
    fpga.SM_SetSwitchMask(2, 1);
    if (m_bVerifyAfterProg) SetBlockVerifyLimits(logicalBlock);

    bool bank = false;
    u32 started = kNoPageStarted;
    OP_RESULT_E result = OP_PASS;
    for (u32 page = 0; result == OP_PASS && page < m_PagesPerBlock; ++page) {
        SchemePage scheme{};
        if (!PageToProgram(window, logicalBlock, page, scheme)) continue;

        u32 address[5];
        GenerateDevAddr(dieBlocks, page, address);
        fpga.SM_SetNandAddr(address, bank);
        const bool shared = scheme.mode == BadBlockMgr::DATA_MODE_SHARED;
        if (shared) fpga.CopyData2BRAM(scheme.data[0], bank, scheme.words * m_DataWidth / 8);

        // The page before is collected while every socket that took part in
        // it is still selected and before this page starts.
        result = CollectFastProgram(logicalBlock, dieBlocks, shared ? page : m_PagesPerBlock, started);
        if (result != OP_PASS) break;

        const bool someSockets = scheme.sockets != kEverySocket;
        if (someSockets) SetDutsState(scheme.sockets);
        if (shared) {
            fpga.SM_DataWriteBuff8(scheme.words, bank);
            started = page;
        } else if (scheme.mode == BadBlockMgr::DATA_MODE_PER_SOCKET) {
            fpga.SM_ResetSwitchMask();
            result = ProgramPagePerSocket(logicalBlock, dieBlocks, page, scheme.data, scheme.words);
            if (result == OP_PASS && m_bVerifyAfterProg) {
                result = ComparePagePerSocket(logicalBlock, dieBlocks, page, scheme.data, scheme.words);
            }
            fpga.SM_SetSwitchMask(2, 1);
        }
        bank = !bank;
        if (someSockets) SetDutsState(kAllSockets);
    }
    if (result == OP_PASS) result = CollectFastProgram(logicalBlock, dieBlocks, m_PagesPerBlock, started);
    fpga.SM_ResetSwitchMask();
    return result;
}

// Collects the page engine's result of the page started last (`started`),
// through the shared page-program check, which reports a failure with that
// page's address and notes `nextPage` as the next program to look at (a page
// past the block notes nothing). With "Verify After Programming" the page's
// interleaved compare is collected too.
OP_RESULT_E StdNand::CollectFastProgram(u32 logicalBlock, u32 dieBlocks[MAX_SOCKETS], u32 nextPage, u32& started) {
    const u32 page = started;
    started = kNoPageStarted;
    OP_RESULT_E result = GetProgResult(logicalBlock, dieBlocks, nextPage);
    if (result != OP_PASS || page == kNoPageStarted || !m_bVerifyAfterProg) return result;
    return CollectInterleavedCompare(logicalBlock, page);
}

// The compare the FPGA ran right after programming `page`. The page engine is
// idle here, so its compare register holds that page's miscompares. Sockets
// that failed the program itself are out already and are not reported twice.
OP_RESULT_E StdNand::CollectInterleavedCompare(u32 logicalBlock, u32 page) {
    const u16 failing = u16(m_NandAPI_p->SM_VerData_GetResult() & LM_Phapi::ActiveDUTMaskGet());
    return JudgeFastCompare(logicalBlock, page, page, failing);
}

// A page with its own data per socket, written by the engine itself. The page
// engine never sees this page, so its program status is read here, before
// the next page starts.
OP_RESULT_E StdNand::ProgramPagePerSocket(u32 logicalBlock, u32 dieBlocks[MAX_SOCKETS], u32 page,
                                          u8* data[MAX_SOCKETS], u32 words) {
    const u32 polls = m_DevParms_p->m_ProgBusyCount;
    if (BlkAddSet(NandCmd::PROGRAM, false, logicalBlock, dieBlocks, page, polls, false) != 0) return OP_ADDR_FAIL;
    PageWritePerSocket(data, words);
    CommandCycle(NandCmd::PROGRAM_CONFIRM);
    ShortSpin(10);
    const u32 address = DeviceAddrCompute(logicalBlock, page);
    BusyWait(int(polls), AlgorithmTypes::PROGRAM, int(address), true);

    ProgStatusExpect();
    CommandCycle(NandCmd::READ_STATUS);
    const u16 failing = ProgStatusPoll();
    if (failing == 0) return OP_PASS;
    return ReportProgFailure(failing, address);
}

// With "Verify After Programming" a page the engine wrote itself is read
// back and compared at once, as the FPGA does with the pages it programs:
// a program-with-verify job has no separate verify.
OP_RESULT_E StdNand::ComparePagePerSocket(u32 logicalBlock, u32 dieBlocks[MAX_SOCKETS], u32 page,
                                          u8* data[MAX_SOCKETS], u32 words) {
    if (VerifyReadSetUp(logicalBlock, dieBlocks, page) != 0) return OP_ADDR_FAIL;
    const u32 leftOut = SpareWordsLeftOut(logicalBlock);
    return PageVerifySet(logicalBlock, page, data, words > leftOut ? words - leftOut : 0);
}

// ---- verify ----------------------------------------------------------------

OP_RESULT_E StdNand::Verify_SM(ImagePageInfo& window) {
    const u32 count = m_PagesPerBlock / m_VerifyStep;
    const u32 hostOperation = HostOperation();
    const u32 endBlock = WindowEndBlock(window, SchemeBlocksFor(hostOperation));

    dbgprintf("StdNand::Verify_SM() blk %d to %d\n", int(window.first_blk), int(endBlock - 1));
    if (count != m_PagesPerBlock) {
        dbgprintf("StdNand::Verify_SM() - Verifying %d device pages per device block\n", int(count));
    }
    if (window.first_blk >= endBlock) return OP_PASS;
    if (m_bVerifyAfterProg && hostOperation == 10) {
        // The program pass compared every page it wrote.
        dbgprintf("%s - Skip separate Verify\n", "Verify After Programming");
        return OP_PASS;
    }

    NANDHardwareAPI& fpga = *m_NandAPI_p;
    OP_RESULT_E result = OP_PASS;
    if (ResetDevice() != 0) result = OP_PROG_FAIL;
    if (m_FlashAPI_p->SysEvtChk() != 0) result = OP_ABORTED;
    GangRead();
    ChipEnable(0);
    fpga.SM_Clear();
    fpga.SM_SetSwitchMask(2, 1);
    CompareMaskSet(m_DefaultBBMarkMask);

    for (u32 block = window.first_blk; result == OP_PASS && block < endBlock; ++block) {
        if (!m_FlashAPI_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, block)) continue;
        if (StopRequested(result)) break;
        BlockPlace place = PlaceOfBlock(block);
        fpga.SM_ResetSwitchMask();
        fpga.SM_SetSwitchMask(2, 1);
        result = OnEachDieOf(place.dieIndex, [&] {
            return VerifyBlock_SM(window, block, place.dieBlocks) != OP_PASS ? OP_VERIFY_FAIL : OP_PASS;
        });
    }

    fpga.SM_ResetSwitchMask();
    if (ResetDevice() != 0) result = OP_VERIFY_FAIL;
    return result;
}

OP_RESULT_E StdNand::VerifyBlock_SM(ImagePageInfo& window, u32 logicalBlock, u32 dieBlocks[MAX_SOCKETS]) {
    NANDHardwareAPI& fpga = *m_NandAPI_p;
    SetBlockVerifyLimits(logicalBlock);
    const u32 leftOut = SpareWordsLeftOut(logicalBlock);
    const u32 count = m_PagesPerBlock / m_VerifyStep;

    bool bank = false;
    u32 started = kNoPageStarted;
    OP_RESULT_E result = OP_PASS;
    for (u32 page = 0; result == OP_PASS && page < count; ++page) {
        SchemePage scheme = PageFromScheme(window, logicalBlock, page);
        if (scheme.sockets == 0) continue;

        u32 address[5];
        GenerateDevAddr(dieBlocks, page, address);
        fpga.SM_SetNandAddr(address, bank);
        const bool shared = scheme.mode == BadBlockMgr::DATA_MODE_SHARED;
        if (shared) fpga.CopyData2BRAM(scheme.data[0], bank, scheme.words * m_DataWidth / 8);

        result = CollectFastCompare(logicalBlock, page, started);
        if (result != OP_PASS) break;

        const bool someSockets = scheme.sockets != kEverySocket;
        if (someSockets) SetDutsState(scheme.sockets);
        const u32 compared = scheme.words > leftOut ? scheme.words - leftOut : 0;
        if (shared) {
            fpga.SM_DataCompareBuff8(compared, bank, true);
            started = page;
        } else if (scheme.mode == BadBlockMgr::DATA_MODE_PER_SOCKET) {
            fpga.SM_ResetSwitchMask();
            if (VerifyReadSetUp(logicalBlock, dieBlocks, page) != 0) {
                result = OP_ADDR_FAIL;
            } else {
                result = PageVerifySet(logicalBlock, page, scheme.data, compared);
                fpga.SM_SetSwitchMask(2, 1);
            }
        }
        bank = !bank;
        if (someSockets) SetDutsState(kAllSockets);
    }
    if (result == OP_PASS) result = CollectFastCompare(logicalBlock, count, started);
    return result;
}

// Collects the compare of the page started last (`started`), if any, and
// reports its failing sockets with that page's address. `nextPage` only names
// the page the loop is at, for the trace.
OP_RESULT_E StdNand::CollectFastCompare(u32 logicalBlock, u32 nextPage, u32& started) {
    if (started == kNoPageStarted) return OP_PASS;
    const u32 page = started;
    started = kNoPageStarted;
    return JudgeFastCompare(logicalBlock, page, nextPage, m_NandAPI_p->SM_VerData_GetResult());
}

// Judges the page engine's compare of `page` (`failing`: its failing
// sockets) against the bit-error budget and reports the sockets that still
// fail with that page's address; the trace names `tracePage`.
OP_RESULT_E StdNand::JudgeFastCompare(u32 logicalBlock, u32 page, u32 tracePage, u16 failing) {
    if (failing != 0) failing = ProcessVerifyBitFail(logicalBlock, page, failing, nullptr);
    if (failing == 0) return OP_PASS;
    dbgprintf("Verify fail, blk %d, page %d\n", int(logicalBlock), int(tracePage));
    if (!MisCompare(AlgorithmTypes::VERIFY, u8(failing), DeviceAddrCompute(logicalBlock, page), CompareDataReadBack())) {
        return OP_VERIFY_FAIL;
    }
    return OP_PASS;
}

// The page limit of a block and each socket's bit-error budget for it.
void StdNand::SetBlockVerifyLimits(u32 logicalBlock) {
    SetPageErrorLimit(logicalBlock);
    const u32 budget = u32(m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(int(logicalBlock)));
    for (int s = 0; s < MAX_SOCKETS; ++s) m_BlockErrBitsLeft[s] = budget;
}

// ---- blank check -------------------------------------------------------------

OP_RESULT_E StdNand::BlankCheck_SM() {
    dbgprintf("StdNand::BlankCheck_SM()\n");
    const u32 schemeBlocks = m_bb_mgr_p->NumBlocksProgGet();
    ImagePageInfo window;
    u8* windowBuffer = SocketChoiceWindowOpen(window);
    const u32 count = m_PagesPerBlock / m_VerifyStep;
    if (count != m_PagesPerBlock) {
        dbgprintf("StdNand::BlankCheck_SM() - Checking %d device pages per device block\n", int(count));
    }

    NANDHardwareAPI& fpga = *m_NandAPI_p;
    OP_RESULT_E result = OP_PASS;
    if (ResetDevice() != 0) result = OP_BLANK_FAIL;
    if (m_FlashAPI_p->SysEvtChk() != 0) result = OP_ABORTED;
    if (result == OP_PASS) {
        BlankCheckSetUp();
        if (!LoadBlankPattern()) {
            if (windowBuffer) HostFree(windowBuffer);
            ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "No Enough Memory!");
        }
        BlankCheckSetUp();
    }

    const u32 pageWords = m_MainSize + m_SpareSize;
    for (u32 block = 0; result == OP_PASS && block < schemeBlocks; ++block) {
        if (!m_FlashAPI_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, block)) continue;
        if (StopRequested(result)) break;
        u8 sockets = kEverySocket;
        if (windowBuffer) {
            sockets = SocketChoiceOfBlock(window, block);
            if (sockets == 0) continue;
        }
        BlockPlace place = PlaceOfBlock(block);
        result = OnEachDieOf(place.dieIndex, [&] {
            for (u32 page = 0; page < count; ++page) {
                u32 address[5];
                GenerateDevAddr(place.dieBlocks, page, address);
                fpga.SM_SetNandAddr(address, false);
                fpga.SM_DataCompareBuff8(pageWords, false, true);
                const u8 failing = fpga.SM_VerData_GetResult();
                if (failing == 0) continue;
                dbgprintf("BlankCheck fail, blk %d, page %d\n", int(block), int(page));
                if (!MisCompare(AlgorithmTypes::BLANKCHECK, failing, DeviceAddrCompute(block, page), 0xFFFF)) {
                    return OP_BLANK_FAIL;
                }
            }
            return OP_PASS;
        });
        if (windowBuffer && sockets != kEverySocket) SetDutsState(kAllSockets);
    }

    fpga.SM_ResetSwitchMask();
    if (ResetDevice() != 0) result = OP_BLANK_FAIL;
    if (windowBuffer) HostFree(windowBuffer);
    return result;
}

// The page engine's state before the blank pattern is loaded and again after.
void StdNand::BlankCheckSetUp() {
    GangRead();
    ChipEnable(0);
    m_NandAPI_p->SM_Clear();
    m_NandAPI_p->SM_SetSwitchMask(2, 1);
    CompareMaskSet(m_DefaultBBMarkMask);
}

// One erased page, all ones, in the first block-RAM bank: every blank-check
// compare runs against it. False when the host has no buffer for it.
bool StdNand::LoadBlankPattern() {
    const u32 bytes = (m_MainSize + m_SpareSize) * m_DataWidth / 8;
    u8* pattern = static_cast<u8*>(HostAlloc(bytes + 10));
    if (!pattern) return false;
    std::memset(pattern, 0xFF, bytes + 10);
    m_NandAPI_p->CopyData2BRAM(pattern, false, bytes);
    HostFree(pattern);
    return true;
}
