// Erase and blank check on the standard path: the whole-device erase that
// spares each socket's bad blocks, the erase through the scheme's
// translation, the single block erase, the host's BlankCheck with its
// standard-path loop, and the program and blank check of the
// one-time-programmable area.
#include <cstring>

#include "NANDAPI.h"

#include "ModuleNames.h"
#include "RegAccess.h"
#include "StdNandSupport.h"
#include "ose.h"
#include "stdnand.h"

// ---- erase -----------------------------------------------------------------

OP_RESULT_E StdNand::EraseFullDevice() {
    dbgprintf("StdNand::EraseFullDevice()\n");
    const u32 schemeBlocks = m_bb_mgr_p->NumBlocksProgGet();
    ChipEnable(1);

    OP_RESULT_E result = OP_PASS;
    const u32 dies = NumDies();
    for (u32 die = 0; result == OP_PASS && die < dies; ++die) {
        SwitchToDie(die, nullptr);
        const NandDieInfo& info = m_pDieInfo[die];
        for (u32 block = info.m_FirstBlock; result == OP_PASS && block <= info.m_LastBlock; ++block) {
            // Blocks the image may use follow the host's erase selection;
            // the rest of the device is always erased.
            if (block < schemeBlocks && !m_FlashAPI_p->GetBlockFlag(BLOCK_FLAG_ERASE, block + m_StartBlockOffset)) continue;
            if (StopRequested(result)) break;
            // A bad block is spared on the sockets where it is bad, unless the
            // scheme is None: those sockets sit this erase out.
            bool setAside[MAX_SOCKETS] = {false, false, false, false};
            bool anySetAside = false;
            if (m_BBHandlingType != 0) {
                for (u32 s = 0; s < MAX_SOCKETS; ++s) {
                    if (!IsBlockBad(s, block)) continue;
                    const int host = int(BadBlockMgr::SocketNumChange(s + 1));
                    if (m_FlashAPI_p->SocketActiveGet(host) != 1) continue;
                    m_FlashAPI_p->SocketStateSet(4, host);
                    setAside[s] = true;
                    anySetAside = true;
                }
            }
            u32 dieBlocks[MAX_SOCKETS];
            u32 devBlocks[MAX_SOCKETS] = {block, block, block, block};
            BlockNumTranslate(block, nullptr, dieBlocks, nullptr);
            if (EraseBlock(block, dieBlocks, devBlocks) != OP_PASS && !anySetAside) result = OP_ERASE_FAIL;
            for (u32 s = 0; s < MAX_SOCKETS; ++s) {
                if (setAside[s]) m_FlashAPI_p->SocketStateSet(1, int(BadBlockMgr::SocketNumChange(s + 1)));
            }
        }
    }
    if ((m_DevParms_p->m_OptFlags2 & OptFlags2::RESET_AFTER_ERASE) && ResetDevice() != 0) result = OP_ERASE_FAIL;
    SwitchToDie(0, nullptr);
    return result;
}

OP_RESULT_E StdNand::EraseUsingBBM() {
    dbgprintf("StdNand::EraseUsingBBM()\n");
    const u32 schemeBlocks = m_bb_mgr_p->NumBlocksProgGet();
    ChipEnable(0);

    OP_RESULT_E result = OP_PASS;
    for (u32 block = 0; result == OP_PASS && block < schemeBlocks; ++block) {
        if (!m_FlashAPI_p->GetBlockFlag(BLOCK_FLAG_ERASE, block + m_StartBlockOffset)) continue;
        if (StopRequested(result)) break;
        BlockPlace place = PlaceOfBlock(block);
        result = OnEachDieOf(place.dieIndex, [&] {
            return EraseBlock(block, place.dieBlocks, place.devBlocks) != OP_PASS ? OP_ERASE_FAIL : OP_PASS;
        });
    }
    if ((m_DevParms_p->m_OptFlags2 & OptFlags2::RESET_AFTER_ERASE) && ResetDevice() != 0) result = OP_ERASE_FAIL;
    return result;
}

OP_RESULT_E StdNand::EraseBlock(u32 block, u32 dieBlocks[MAX_SOCKETS], u32 devBlocks[MAX_SOCKETS]) {
    int polls = int(m_DevParms_p->m_EraseBusyCount);
    ChipEnablePulse();
    if (BlkAddSet(NandCmd::ERASE, false, block, dieBlocks, 0, m_read_timeout, true) != 0) return OP_ERASE_FAIL;
    CommandCycle(NandCmd::ERASE_CONFIRM);
    ShortSpin(10);
    CommandCycle(NandCmd::READ_STATUS);
    ProgStatusExpect();

    u16 failing = GangRead();
    while (failing != 0) {
        ShortSpin(100);
        if (--polls <= 0) break;
        failing = GangRead();
    }
    if (failing != 0) {
        dbgprintf("StdNand::EraseBlock(): Erase fail on logblock = #%d, die blocks num: DUT1=#%d, DUT2=#%d, "
                  "DUT3=#%d, DUT4=#%d\n",
                  int(block), int(dieBlocks[0]), int(dieBlocks[1]), int(dieBlocks[2]), int(dieBlocks[3]));
        if (!MisCompare(AlgorithmTypes::ERASE, u8(failing), block << 12, CompareDataReadBack())) return OP_ERASE_FAIL;
    }
    if (!(m_DevParms_p->m_OptFlags2 & OptFlags2::RESET_AFTER_ERASE) && ResetDie() != 0) return OP_ERASE_FAIL;
    return OP_PASS;
}

// ---- blank check ----------------------------------------------------------------

int StdNand::BlankCheck() {
    SwitchToDie(0, nullptr);
    OP_RESULT_E result = UseStandardPath() ? BlankCheck_Std() : BlankCheck_SM();
    if (result != OP_PASS) return result;
    if (m_pOTPInfo) {
        result = BlankCheckOTP();
        if (result != OP_PASS) return result;
    }
    if (ResetDevice() != 0) return OP_BLANK_FAIL;
    return OP_PASS;
}

OP_RESULT_E StdNand::BlankCheck_Std() {
    dbgprintf("StdNand::BlankCheck_Std()\n");
    ImagePageInfo window;
    u8* windowBuffer = SocketChoiceWindowOpen(window);

    const u32 schemeBlocks = m_bb_mgr_p->NumBlocksProgGet();
    const u32 pageWords = m_MainSize + m_SpareSize;
    SwitchToDie(0, nullptr);
    ChipEnable(0);

    OP_RESULT_E result = OP_PASS;
    for (u32 block = 0; result == OP_PASS && block < schemeBlocks; ++block) {
        if (!m_FlashAPI_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, block + m_StartBlockOffset)) continue;
        if (StopRequested(result)) break;
        u8 sockets = 0x0F;
        if (windowBuffer) {
            sockets = SocketChoiceOfBlock(window, block);
            if (sockets == 0) continue;
        }
        BlockPlace place = PlaceOfBlock(block);
        result = OnEachDieOf(place.dieIndex, [&] {
            for (u32 page = 0; page < m_PagesPerBlock; ++page) {
                if (PageReadSetUp(block, place.dieBlocks, page, false, false) != 0) return OP_BLANK_FAIL;
                CompareSet(0xFFFF, m_DefaultBBMarkMask);
                if (!ErasedWordsCheck(pageWords, DeviceAddrCompute(block, page))) return OP_BLANK_FAIL;
            }
            return OP_PASS;
        });
        if (windowBuffer && sockets != 0x0F) SetDutsState(0xFF);
    }
    if (ResetDevice() != 0) result = OP_READ_FAIL;
    if (windowBuffer) HostFree(windowBuffer);
    return result;
}

// Gang reads `words` words compared with all ones; each word that differs
// is a blank-check failure of its sockets at `address` plus its index.
// False when no socket is left to go on with.
bool StdNand::ErasedWordsCheck(u32 words, u32 address) {
    for (u32 done = 0; done < words;) {
        u16 differing;
        done += m_NandAPI_p->GangReadUntilDiffers(words - done, differing);
        if (differing != 0 && !MisCompare(AlgorithmTypes::BLANKCHECK, u8(differing), address + done - 1, 0xFFFF)) {
            return false;
        }
    }
    return true;
}

// With a scheme that disturbs the blank check, page 0's data choose the
// sockets whose block is examined: a window over a two-page buffer of the
// engine's own, which claims only the pages it holds. Answers the buffer (to
// be freed), or null when the scheme does not choose.
u8* StdNand::SocketChoiceWindowOpen(ImagePageInfo& window) {
    std::memset(&window, 0, sizeof window);
    if (m_bb_mgr_p->BBMDisturbBlankCheck() == 0) return nullptr;
    const u32 bytes = 2 * m_PageBytes;
    u8* buffer = static_cast<u8*>(HostAlloc(bytes));
    if (!buffer) ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "No Enough Memory!");
    std::memset(buffer, 0xFF, bytes);
    window.beg_data_p = buffer;
    window.end_data_p = buffer + bytes - 1;
    window.num_blks = 1;
    window.paging_kind = 0;
    window.stream_pos = ImagePageInfo::kNoStreamPos;
    return buffer;
}

// The sockets the scheme's page 0 of `block` names, already selected when
// not all (0: the block is not checked anywhere).
u8 StdNand::SocketChoiceOfBlock(ImagePageInfo& window, u32 block) {
    window.first_blk = block;
    window.beg_offset_lo = block * m_PagesPerBlock * m_PageBytes;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    u8* data[MAX_SOCKETS] = {nullptr, nullptr, nullptr, nullptr};
    m_bb_mgr_p->PageDataGet(block, 0, mode, data, window);
    const u8 sockets = CheckDutlife(mode, const_cast<const u8**>(data)) & 0x0F;
    if (sockets == 0 || sockets == 0x0F) return sockets;
    if (!SetDutsState(sockets)) {
        SetDutsState(0xFF);
        return 0;
    }
    return sockets;
}

// ---- one-time-programmable area -----------------------------------------------------

OP_RESULT_E StdNand::BlankCheckOTP() {
    dbgprintf("StdNand::BlankCheckOTP()\n");
    return OtpSectorsAccess(OTP_BLANKCHECK, nullptr);
}

OP_RESULT_E StdNand::ProgramOTP(ImagePageInfo& window) {
    return OtpSectorsAccess(OTP_PROGRAM, &window);
}
