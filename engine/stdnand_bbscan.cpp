// The bad-block mark scan of every block of every socket (default, page-check
// and table styles), the safety ID check between scanned blocks, and the
// check that an image page does not carry a mark onto a good block.
#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"

#include "ModuleNames.h"
#include "NANDAPI.h"
#include "RegAccess.h"
#include "StdNandSupport.h"
#include "ose.h"
#include "stdnand.h"

namespace {

// Erased flash reads as all ones, so this is the compare data for a mark read: a socket whose word
// differs from it under the current mask counts as showing a mark.
constexpr u16 kErased = 0xFFFF;

// Other values stand for words that are clocked past without being examined. The list terminator
// must lie outside 1 to 6, because SpecialBBmarkCompare tests for it only on codes that fail this
// check.
bool IsMarkCode(u16 code) { return code >= 1 && code <= 6; }

// Compare mask of a mark code: the whole word, its low byte or its high byte.
u16 CodeMask(u16 code) {
    // A set mask bit takes that data bit out of the comparison, so 0x0000 compares all 16 bits,
    // 0xFF00 only the low byte and 0x00FF only the high byte. Callers pass codes 1 to 6 only; a 0
    // would be treated as a whole-word code.
    if (code <= 2) return 0x0000;
    if (code <= 4) return 0xFF00;
    return 0x00FF;
}

}  // namespace

// ---- mark pages ------------------------------------------------------------

int StdNand::GetBBMarkPages(int block) {
    // Fixed by the device flags: counted once and kept.
    if (m_MarkPagesCount < 0) {
        const u32 flags3 = m_DevParms_p->m_OptFlags3;
        m_MarkPagesCount = 0;
        // Each of the bits 0x10, 0x20 and 0x40 adds one page, so flags of 0x50 give two. With none
        // set the count is also two, and GetRealBBMarkPage then answers k itself, pages 0 and 1.
        // The count does not depend on the block.
        for (u32 bit = 0x10; bit <= 0x40; bit <<= 1) m_MarkPagesCount += (flags3 & bit) ? 1 : 0;
        if (m_MarkPagesCount == 0) m_MarkPagesCount = 2;
    }
    return m_MarkPagesCount;
}

// Turns index k, which must be below GetBBMarkPages, into a page number. The order of the tests
// matters: 0x40 claims the first index, 0x10 the last, and 0x20 takes what remains. With all three
// bits and 64 pages per block, k = 0, 1, 2 gives pages 0, 62, 63; with 0x10 alone, k = 0 is both
// first and last and gives 63.
int StdNand::GetRealBBMarkPage(int block, int k) {
    const u32 flags3 = m_DevParms_p->m_OptFlags3;
    if (!(flags3 & OptFlags3::MARK_PAGE_BITS)) return k;
    if ((flags3 & 0x40) && k == 0) return 0;
    if ((flags3 & 0x10) && k == GetBBMarkPages(block) - 1) return int(m_PagesPerBlock) - 1;
    if (flags3 & 0x20) return int(m_PagesPerBlock) - 2;
    return k;
}

// The table holds one byte per block with bit s set when the block is bad on socket s, the same
// layout the default scan writes to its info array. A byte of 0x05 means bad on sockets 0 and 2.
bool StdNand::IsBlockBad(u32 socket, u32 block) {
    if (block >= m_DevBlocks) ExcErrorMsg(ERR_ASSERT, __LINE__, kStdNandFile, "assert failed: nBlockNum<m_DevBlocks");
    return (m_PrimaryBadBlockInfo_p[block] >> socket) & 1;
}

// Merges blocks recorded as newly bad into a table of the same one-byte-per-block layout. Bits are
// only ORed in, so earlier marks survive and a duplicate entry changes nothing; block 5 in the
// list of socket 2 sets 0x04 in info[5].
void StdNand::AddNewBadBlocksToTable(u8* info) {
    const u8 active = LM_Phapi::ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!(active & (1u << s)) || !m_NewBadLists[s]) continue;
        for (int j = 0; j < m_NewBadCounts[s]; ++j) {
            const u32 block = m_NewBadLists[s][j];
            // Entries beyond the device are dropped here, which keeps the write inside a table of
            // m_DevBlocks bytes.
            if (block < m_DevBlocks) info[block] |= u8(1u << s);
        }
    }
}

// ---- the scan ----------------------------------------------------------------

int StdNand::BadBlockMemUpdate(u8* info) {
    // Read once per scan, because ReadMarkPageDefault uses the kept value to choose which byte of
    // a 16-bit word carries the mark.
    m_ScanOption8 = m_FlashAPI_p->OptionGet(8);
    // Phase 0 lasts for the length of the scan. Each return below sets it back to 1, directly or
    // through EndScanFailed, and a new exit must do the same.
    m_FlashAPI_p->ScanPhaseSet(0);
    ShortSpin(5000);
    if (ResetDevice()) {
        m_FlashAPI_p->ScanPhaseSet(1);
        return 1;
    }
    m_bb_mgr_p->BB_InitialHandleBBMark();

    int hitCounter = 0;
    // The engine's own scan runs unless a table or page-check scan has delivered a result, so it
    // also covers detection switched off and the other mark styles.
    bool defaultScan = true;
    if (m_BBDetection) {
        ChipEnable(0);
        if (m_BBMarkStyle == BBMARK_TABLE || m_BBMarkStyle == BBMARK_PAGECHECK) {
            if (m_BBMarkStyle == BBMARK_TABLE) ScanTableStyle();
            else ScanPageCheckStyle(hitCounter);
            // The two style scans return nothing; losing the last socket shows only in the active
            // mask, so it is tested before the manager is asked for a result.
            if (LM_Phapi::ActiveDUTMaskGet() == 0) {
                dbgprintf("No active sockets left!\n");
                return EndScanFailed();
            }
            // The scans above only feed page results to the manager; the finished table is fetched
            // here. If it has none, detection level 1 fails all active sockets, while a higher
            // level falls back to the default scan.
            if (m_bb_mgr_p->BB_GetBadBlockInfo(info)) {
                dbgprintf("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n");
                defaultScan = false;
            } else if (m_BBDetection > 1) {
                LM_Phapi::Post2EvtLog("Use BBMARK_DEFAULT BB mark style As error met\n");
                // The style scan may have broken off in the middle of a page, so the devices are
                // reset before the default scan addresses them.
                if (ResetDevice()) return EndScanFailed();
            } else {
                LM_Phapi::Post2EvtLog("BB mark style As error met\n");
                MisCompare(AlgorithmTypes::BBCHECK, LM_Phapi::ActiveDUTMaskGet(), 0, 0);
                return EndScanFailed();
            }
        }
    }

    int result = 0;
    if (defaultScan) {
        result = ScanDefaultStyle(info, hitCounter);
        // Only a negative answer ends the scan here. An answer of 1 still goes through the reset
        // and the restoring of mask and phase below, then reaches the caller as the result.
        if (result < 0) return EndScanFailed();
    }
    if (ResetDevice()) result = 1;
    CompareMaskSet(m_DefaultBBMarkMask);
    m_FlashAPI_p->ScanPhaseSet(1);
    return result;
}

// Common exit for a scan that was cut short: puts back the compare mask and phase that the scan
// changed, and always answers 1 so that callers can return it directly.
int StdNand::EndScanFailed() {
    CompareMaskSet(m_DefaultBBMarkMask);
    m_FlashAPI_p->ScanPhaseSet(1);
    return 1;
}

// The engine's own scan of each block's mark pages. Answers 0, 1 when a mark
// read ran out of sockets, or -1 when the scan cannot go on.
int StdNand::ScanDefaultStyle(u8* info, int& hitCounter) {
    int result = 0;
    ChipEnable(0);
    for (u32 die = 0; die < NumDies(); ++die) {
        SwitchToDie(die, nullptr);
        for (u32 block = m_pDieInfo[die].m_FirstBlock; block <= m_pDieInfo[die].m_LastBlock; ++block) {
            if (!SafetyIdCheck(block, hitCounter)) return -1;
            u32 dieBlocks[MAX_SOCKETS];
            BlockNumTranslate(block, nullptr, dieBlocks, nullptr);

            u16 badSockets = 0;
            for (int k = 0; k < GetBBMarkPages(int(block)); ++k) {
                const u32 page = u32(GetRealBBMarkPage(int(block), k));
                u16 hits = 0;
                const int read = ReadMarkPageDefault(dieBlocks, block, page, hits);
                if (read < 0) return -1;
                // A timeout abandons only the remaining mark pages of this block. Marks already
                // found are still stored, the scan moves on to the next block, and the 1 in result
                // is kept to the end.
                if (read > 0) {
                    result = 1;
                    break;
                }
                // One marked page is enough: hits of 0x01 on the first page and 0x04 on the second
                // make the block bad on sockets 0 and 2.
                badSockets |= hits;
                if (hits) ++hitCounter;
            }
            if (m_bFill00InitialBB) FillMarkPagesWithZeros(block, dieBlocks, u8(badSockets));
            // This assigns rather than ORs, so whatever info held for the block before is lost.
            // Additions such as those of AddNewBadBlocksToTable have to come after the scan.
            info[block] = u8(badSockets);
        }
        SetDutsState(0xFF);
    }
    return result;
}

// Reads the mark word(s) of one page on every socket. Answers 0 with the
// sockets that show a mark in `hits`, 1 when the busy wait left no socket,
// -1 when the reset before the read did.
int StdNand::ReadMarkPageDefault(u32 dieBlocks[MAX_SOCKETS], u32 block, u32 page, u16& hits) {
    const u32 flags1 = m_DevParms_p->m_OptFlags1;
    if (m_DevParms_p->m_OptFlags2 & OptFlags2::CE_PULSE_BEFORE_MARK_READ) {
        ChipEnablePulse();
        CommandCycle(NandCmd::RESET);
        if (BusyWait(int(m_ResetTimeout), AlgorithmTypes::READ, 0, true)) return -1;
    }

    const bool largePage = IsLargePage();
    const bool specialList = m_bb_mgr_p->HasSpecialBBmark();
    // A special list describes the spare area word by word from its start, so reading begins at
    // spare column 0. Otherwise the read goes straight to the single mark word.
    const u32 spareColumn = specialList ? 0 : m_BadBlkmarkOffset;
    // A large page is one column range with the spare behind the main area: main size 2048 and
    // mark offset 5 give column 2053. A small page has its own spare command, so the column counts
    // from the spare's start.
    const u32 column = largePage ? spareColumn + m_MainSize : spareColumn;
    CommandCycle(largePage ? NandCmd::READ : NandCmd::READ_SPARE);
    if (flags1 & OptFlags1::CE_PULSE_AFTER_COMMAND) ChipEnablePulse();
    AddressCycles(dieBlocks, page, column, false);
    if (largePage) CommandCycle(NandCmd::READ_CONFIRM);

    // A timed-out read is reported at the block and page it concerned.
    if (BusyWait(int(m_read_timeout), AlgorithmTypes::READ, int(DeviceAddrCompute(dieBlocks[0], page)), true))
        return 1;

    ShortSpin(10);
    if (largePage) {
        CommandCycle(NandCmd::READ);
        if (flags1 & OptFlags1::MASKED_8BIT_DATA) CommandCycle(NandCmd::READ_CONFIRM);
    } else {
        CommandCycle(NandCmd::READ_SPARE);
    }

    u16 mask = m_BBMarkCompMask;
    // With 8-bit marking on a 16-bit device only one byte counts. A nonzero option 8 masks the
    // high byte, so 0xFF00 is a mark and 0x00FF is not; with option 8 zero it is the other way
    // round. CheckImageBadBlkmark has to pick the same byte.
    if (m_DataWidth == 16 && m_bUse8BitBadBlockMarking) mask = (m_ScanOption8 & 0xFF) ? 0xFF00 : 0x00FF;
    CompareSet(kErased, mask);
    m_NandAPI_p->SetDataPins(0xFFFF, true);

    // The scheme's list comes first, then the built-in list for 16-bit devices with small pages.
    // Without a list, one gang read is enough: its answer is the set of sockets that differ from
    // all ones.
    if (specialList) hits = SpecialBBmarkCompare(m_bb_mgr_p->GetSpecialBBmark());
    else if (m_DataWidth == 16 && m_MainSize < 1024) hits = SpecialBBmarkCompare(default_BBmark_16bitsmallpage);
    else hits = GangRead();

    CompareMaskSet(m_DefaultBBMarkMask);
    if (hits) TraceMarkValues(block, page, hits);
    return 0;
}

void StdNand::TraceMarkValues(u32 block, u32 page, u16 hits) {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!(hits & (1u << s))) continue;
        // The data registers still hold the word of the last gang read. After a special list that
        // is the last word clocked, which need not be the one that revealed the mark.
        u16 value = IoRead16(m_DutDataReg_p[s]);
        if (m_DataWidth == 8) value &= 0xFF;
        // A mark of plain zero is not logged, only other values such as 0xFE.
        if (value)
            dbgprintf("StdNand::BadBlockMemUpdate(): read 0x%X on blk %d, page %d on DUT%d\n", value, int(block),
                      int(page), s + 1);
    }
}

// "Fill00 to Initial BB": zero pages on the mark pages of a block found bad,
// on the sockets where it is bad.
void StdNand::FillMarkPagesWithZeros(u32 block, u32 dieBlocks[MAX_SOCKETS], u8 badSockets) {
    u8* zeros = static_cast<u8*>(HostAlloc(m_PageBytes));
    if (!zeros) ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "No enough memory allocated\n");
    std::memset(zeros, 0, m_PageBytes);
    if (badSockets) {
        for (int k = 0; k < GetBBMarkPages(int(block)); ++k) {
            const int page = GetRealBBMarkPage(int(block), k);
            for (int s = 0; s < MAX_SOCKETS; ++s) {
                // All mark pages are programmed, including those that read as unmarked, but only
                // on the sockets named in the mask.
                if (badSockets & (1u << s)) PageProgramDut(s, block, dieBlocks, page, zeros, m_PageWords);
            }
        }
    }
    HostFree(zeros);
}

// The ID read between scanned blocks: a device that stops answering is not
// taken for a device full of bad blocks. False: no socket is left.
bool StdNand::SafetyIdCheck(u32 block, int& hitCounter) {
    if (m_bSafetyIDCheckOff) return true;
    // With this flag, a mark found since the last check stands in for one ID read. Clearing the
    // counter limits the skip to one block: hits on block 7 skip the read at block 8, and block 9
    // is checked again unless block 8 had hits too.
    if ((m_DevParms_p->m_OptFlags3 & OptFlags3::DOUBLE_ID_COMMAND) && hitCounter) {
        hitCounter = 0;
        return true;
    }
    IssueReadId();
    CompareSet(m_DevParms_p->m_MfgID, m_DefaultBBMarkMask);
    u16 expected = 0;
    const u16 failing = ReadIdBytes(expected);
    if (!failing) return true;

    char line[160];
    std::snprintf(line, sizeof line, "StdNand::BadBlockMemUpdate(): ID read failed at blk=%d on socket(s): ",
                  int(block));
    StdNandAppendSocketList(line, sizeof line, failing);
    LM_Phapi::Post2EvtLog(line);
    // A failing ID is charged to its sockets, and the scan goes on while MisCompare reports that
    // others are left.
    return MisCompare(AlgorithmTypes::IDCHECK, u8(failing), 0, expected);
}

// Sets a page up for a whole-page read (table and page-check styles).
int StdNand::SetUpPageRead(u32 block, u32 dieBlocks[MAX_SOCKETS], u32 page, bool tableStyle) {
    // Answers 0 when the page's first data word is ready to be clocked out, 1 when the set-up
    // failed. Large pages need the confirm, the busy wait and a second read command here; for
    // small pages the BlkAddSet call is the whole set-up.
    if (IsLargePage()) {
        if (BlkAddSet(NandCmd::READ, false, block, dieBlocks, page, m_read_timeout, false)) {
            dbgprintf(tableStyle ? "BBMARK_TABLE BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, "
                                   "checkpageindex, m_read_timeout) != 0\n"
                                 : "BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, "
                                   "m_read_timeout) != 0\n");
            return 1;
        }
        CommandCycle(NandCmd::READ_CONFIRM);
        if (BusyWait(int(m_read_timeout), AlgorithmTypes::READ, int(DeviceAddrCompute(block, page)), true)) {
            dbgprintf("BusyWait(m_read_timeout, READ, addr) != 0\n");
            return 1;
        }
        CommandCycle(NandCmd::READ);
        ShortSpin(10);
        return 0;
    }
    if (BlkAddSet(NandCmd::READ, true, block, dieBlocks, page, m_read_timeout, false)) {
        dbgprintf(tableStyle ? "BBMARK_TABLE BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpage, "
                               "m_read_timeout) != 0\n"
                             : "BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpageindex, "
                               "m_read_timeout) != 0\n");
        return 1;
    }
    return 0;
}

void StdNand::ScanTableStyle() {
    u16* pages[MAX_SOCKETS] = {};
    u32 dataRegs[MAX_SOCKETS];
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        pages[s] = static_cast<u16*>(HostAlloc(m_PageWords * 2));
        if (!pages[s]) {
            // The buffers obtained so far are released before the error is raised, since the loop
            // does not expect control to come back.
            for (int t = 0; t < s; ++t) HostFree(pages[t]);
            ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "No enough memory allocated\n");
        }
    }
    for (int s = 0; s < MAX_SOCKETS; ++s) dataRegs[s] = m_FlashAPI_p->FPGARegAddrGet(FpgaReg::DUT_DATA_0 + s);

    // Nothing in this scan raises the counter, so the ID check is never skipped on account of
    // earlier hits.
    int hitCounter = 0;
    const u32 devicePages = m_PagesPerBlock * m_DevBlocks;
    for (int idx = 0; u32(idx) < devicePages && idx < m_bb_mgr_p->BB_TableGetNumPages(); ++idx) {
        int block = 0;
        int page = 0;
        m_bb_mgr_p->BB_TableQueryPage(idx, block, page);
        u32 dieBlocks[MAX_SOCKETS];
        u32 dieIndex[MAX_SOCKETS];
        BlockNumTranslate(u32(block), nullptr, dieBlocks, dieIndex);
        // The die of socket 0 is selected for all sockets, while the block numbers within the die
        // are kept per socket.
        SwitchToDie(dieIndex[0], nullptr);
        if (!SafetyIdCheck(u32(block), hitCounter)) break;
        SwitchToDie(dieIndex[0], nullptr);
        if (SetUpPageRead(u32(block), dieBlocks, u32(page), true)) break;
        for (u32 w = 0; w < m_PageWords; ++w) {
            m_NandAPI_p->SetDataPins(0xFFFF, true);
            GangRead();  // clocks the word out of every socket
            // A gang read answers only which sockets differ. The manager needs the contents, which
            // can vary by socket, so each socket's word is copied from its own data register.
            for (int s = 0; s < MAX_SOCKETS; ++s) pages[s][w] = IoRead16(dataRegs[s]);
        }
        if (m_bb_mgr_p->BB_TableAnalyzeResult(idx, pages) == 0) break;
    }
    // Every break above lands here, so the page buffers are released however the loop ends.
    for (u16* buffer : pages) HostFree(buffer);
}

void StdNand::ScanPageCheckStyle(int& hitCounter) {
    u16* compareData = static_cast<u16*>(HostAlloc(m_PageWords * 2));
    if (!compareData) ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "NO enough memory for pcompdata\n");
    u16* compareMasks = static_cast<u16*>(HostAlloc(m_PageWords * 2));
    if (!compareMasks) {
        HostFree(compareData);
        ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "NO enough memory for pcompmask\n");
    }
    u16* results = static_cast<u16*>(HostAlloc(m_PageWords * 2));
    if (!results) {
        HostFree(compareMasks);
        HostFree(compareData);
        ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "NO enough memory for pcompresult\n");
    }

    const u32 flags1 = m_DevParms_p->m_OptFlags1;
    bool stopped = false;
    for (u32 die = 0; die < NumDies() && !stopped; ++die) {
        SwitchToDie(die, nullptr);
        for (u32 block = m_pDieInfo[die].m_FirstBlock; block <= m_pDieInfo[die].m_LastBlock && !stopped; ++block) {
            if (flags1 & OptFlags1::CE_PULSE_BEFORE_SAFETY_ID) ChipEnablePulse();
            if (!SafetyIdCheck(block, hitCounter)) {
                stopped = true;
                break;
            }
            u32 dieBlocks[MAX_SOCKETS];
            BlockNumTranslate(block, nullptr, dieBlocks, nullptr);
            for (int i = 0; u32(i) < m_PagesPerBlock && i < m_bb_mgr_p->BB_MarkGetNumPages(int(block)); ++i) {
                int page = 0;
                m_bb_mgr_p->BB_MarkQueryPage(i, int(block), page, compareData, compareMasks);
                // A failed set-up gives up the rest of this block only; the outer loops continue
                // with the next one.
                if (SetUpPageRead(block, dieBlocks, u32(page), false)) break;
                for (u32 w = 0; w < m_PageWords; ++w) {
                    // Mask and data are loaded before each gang read, as every word has its own
                    // expected value. results[w] then holds the sockets that differ at word w, not
                    // the data read.
                    CompareMaskSet(compareMasks[w]);
                    CompareDataSet(compareData[w]);
                    m_NandAPI_p->SetDataPins(0xFFFF, true);
                    results[w] = GangRead();
                }
                const u16 verdict = m_bb_mgr_p->BB_MarkAnalyzePageResult(i, int(block), results);
                if (verdict & 0xFF) ++hitCounter;
                // The verdict carries two things: a nonzero low byte counts as a hit for the ID
                // check, and a high-byte bit of an active socket ends the whole scan. 0x0102
                // counts a hit and stops if socket 0 is active.
                if ((verdict >> 8) & LM_Phapi::ActiveDUTMaskGet()) {
                    stopped = true;
                    break;
                }
            }
        }
    }
    HostFree(results);
    HostFree(compareMasks);
    HostFree(compareData);
}

// ---- special mark codes ----------------------------------------------------

u16 StdNand::SpecialBBmarkCompare(u16* codes) {
    // The codes below load their own masks, so the caller's mask is kept here and put back before
    // each return.
    const u16 savedMask = m_CompareMaskShadow;
    bool flagCompare = false;
    u32 flagType = 0;
    if (m_FlashAPI_p->SpecialFeatureGet("Bad Block Flag Type", &flagType) && flagType) {
        u32 flag = 0;
        if (!m_FlashAPI_p->SpecialFeatureGet("Special BB flag", &flag))
            ExcErrorMsg(ERR_LAYOUT, __LINE__, kStdNandFile, "Cannot find Special BB mark");
        CompareDataSet(u16(flag));
        flagCompare = true;
    }

    // With the flag, a socket whose word equals it is a hit.
    auto readWord = [&](u16 code) {
        CompareMaskSet(CodeMask(code));
        u16 differ = GangRead();
        // A gang read reports differing sockets, but with the flag equality is the mark, so the
        // four socket bits are inverted: 0b0101 differing gives hits 0b1010.
        return flagCompare ? u16(~differ & 0xF) : differ;
    };

    int idx = 0;
    while (!IsMarkCode(codes[idx])) {
        if (codes[idx] == SpecialBBmarkCodes::END) {
            CompareMaskSet(savedMask);
            CompareDataSet(kErased);
            return 0;
        }
        // Codes and spare words advance together. Skipping this read would apply all later codes
        // to the wrong word.
        GangRead();  // a word not examined
        ++idx;
    }

    u16 code = codes[idx];
    u16 result = readWord(code);
    // Odd codes must all show a mark, so if the first one leaves no socket the answer is already
    // settled and no more words are read.
    if ((code & 1) && result == 0) {
        CompareMaskSet(savedMask);
        return 0;
    }
    for (++idx; codes[idx] != SpecialBBmarkCodes::END; ++idx) {
        code = codes[idx];
        if (IsMarkCode(code)) {
            const u16 word = readWord(code);
            // Odd codes narrow the set and even codes widen it, in list order. Results 0b0011 then
            // 0b0110 leave 0b0010 under an odd second code, but 0b0111 under an even one.
            result = (code & 1) ? u16(result & word) : u16(result | word);
        } else {
            GangRead();
        }
        // The inversion sets a bit for any socket that reported no difference, so bits of inactive
        // sockets are removed before the test for an empty result.
        if (flagCompare) result &= ActiveSocketsByHost();
        if (IsMarkCode(code) && (code & 1) && result == 0) break;
    }
    CompareMaskSet(savedMask);
    CompareDataSet(kErased);
    return result;
}

u16 StdNand::ActiveSocketsByHost() {
    u16 active = 0;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        // The host counts sockets from 1 and in the opposite direction: with four sockets, bit 0
        // is host socket 4 and bit 3 is host socket 1.
        if (m_FlashAPI_p->SocketActiveGet(MAX_SOCKETS - s) == 1) active |= u16(1u << s);
    }
    return active;
}

// ---- image mark check --------------------------------------------------------

void StdNand::CheckImageBadBlkmark(u32 pageWords, u8* data[MAX_SOCKETS], BadBlockMgr::DATA_MODE_E mode, u32 block,
                                   u32 page, u16* codes) {
    // An image page no longer than the main area has no spare bytes to examine.
    if (m_bProgramDone || pageWords <= m_MainSize) return;
    const u32 spareStart = m_MainSize * m_DataWidth / 8;
    // In shared mode data[0] serves all sockets and is examined once; otherwise each socket has
    // its own page, and null entries are passed over.
    const int buffers = mode == BadBlockMgr::DATA_MODE_SHARED ? 1 : MAX_SOCKETS;
    for (int s = 0; s < buffers; ++s) {
        if (!data[s]) continue;
        const u8* spare = data[s] + spareStart;
        if (codes) {
            int endIndex = 0;
            if (!ImageSpareIsClean(spare, codes, endIndex)) {
                char text[160];
                if (mode == BadBlockMgr::DATA_MODE_SHARED)
                    std::snprintf(text, sizeof text,
                                  "Datafile has invalid bad block mark: blk=%d, page=%d BBmark != NULL i =  %d\n",
                                  int(block), int(page), endIndex);
                else
                    std::snprintf(text, sizeof text,
                                  "Datafile has invalid bad block mark: blk=%d, page=%d skt=%d BBmark != NULL i =  "
                                  "%d\n",
                                  int(block), int(page), s, endIndex);
                LM_Phapi::Post2EvtLog(text);
                ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, text);
            }
            continue;
        }

        bool clean = true;
        u32 adjustedOffset = m_BadBlkmarkOffset;
        if (m_DataWidth == 8) {
            clean = spare[m_BadBlkmarkOffset] == 0xFF;
        } else if (!m_bUse8BitBadBlockMarking) {
            // The mark offset counts device words while the image is addressed in bytes, so offset
            // 5 becomes bytes 10 and 11.
            adjustedOffset = 2 * m_BadBlkmarkOffset;
            // The image holds the device's 16-bit words in bus order, high byte first.
            const u16 word = u16(spare[adjustedOffset] << 8 | spare[adjustedOffset + 1]);
            // Masked bits are forced to one, so only compared bits can fail: under mask 0xFF00,
            // 0x12FF passes and 0xFF12 does not.
            clean = (word | m_BBMarkCompMask) == 0xFFFF;
        } else {
            // The high byte comes first in the image, so adding 1 selects the low byte, the one
            // the scan compares when option 8 is set. For offset 5 that is byte 11, otherwise byte
            // 10.
            adjustedOffset = 2 * m_BadBlkmarkOffset + (m_FlashAPI_p->OptionGet(8) ? 1 : 0);
            clean = spare[adjustedOffset] == 0xFF;
        }
        if (clean) continue;
        StdNandLogf("Datafile has invalid bad block mark: blk=%d, page=%d\n", int(block), int(page));
        char text[200];
        std::snprintf(text, sizeof text,
                      "m_DataWidth = %d, m_bUse8BitBadBlockMarking = %d, adjustedBBMarkOffset = %d, "
                      "m_BadBlkmarkOffset = %d\n",
                      m_DataWidth, m_bUse8BitBadBlockMarking ? 1 : 0, int(adjustedOffset), int(m_BadBlkmarkOffset));
        LM_Phapi::Post2EvtLog(text);
        ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, text);
    }
}

// Walks the mark codes over an image page's spare bytes, one device word per
// code. Odd codes prove the page clean when their bits are all ones, even
// codes prove a mark when they are not. `endIndex` is where the walk ended.
bool StdNand::ImageSpareIsClean(const u8* spare, const u16* codes, int& endIndex) {
    const u32 wordBytes = m_DataWidth / 8;
    const u32 spareBytes = m_SpareSize * wordBytes;
    bool evenSeen = false;
    int i = 0;
    // An empty list can prove nothing and answers false, which makes the caller reject the page.
    if (codes[0] == SpecialBBmarkCodes::END) {
        endIndex = 0;
        return false;
    }
    for (; codes[i] != SpecialBBmarkCodes::END; ++i) {
        const u32 at = u32(i) * wordBytes;
        const u16 code = codes[i];
        if (!IsMarkCode(code)) continue;
        bool allOnes;
        if (code <= 2) {
            // Running past the spare area ends the walk without a verdict from this code; the
            // final return then decides from the codes already seen.
            if (at + 2 > spareBytes) break;
            allOnes = spare[at] == 0xFF && spare[at + 1] == 0xFF;
        } else if (code <= 4) {
            // On a 16-bit device, word 3 occupies bytes 6 and 7. Codes 3 and 4 test its low byte,
            // byte 7, and codes 5 and 6 its high byte, byte 6.
            const u32 byteAt = m_DataWidth == 16 ? at + 1 : at;
            if (byteAt >= spareBytes) break;
            allOnes = spare[byteAt] == 0xFF;
        } else {
            if (at >= spareBytes) break;
            allOnes = spare[at] == 0xFF;
        }
        // This mirrors the device scan: one unmarked odd position empties the ANDed set there, and
        // one marked even position adds to the ORed set.
        if (code & 1) {
            if (allOnes) {
                endIndex = i;
                return true;
            }
        } else {
            evenSeen = true;
            if (!allOnes) {
                endIndex = i;
                return false;
            }
        }
    }
    endIndex = i;
    // The walk ended without proof. If an even code was seen, all of those read as ones and the
    // page passes. With odd codes only, none was all ones, so the page counts as marked: a lone
    // code 1 over bytes 00 00 gives false, a lone code 2 over FF FF gives true.
    return evenSeen;
}

// Large page by the device's option flags, as every read path decides it.
bool StdNand::IsLargePage() const { return (m_DevParms_p->m_OptFlags1 & OptFlags1::LARGE_PAGE) != 0; }
