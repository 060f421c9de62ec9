// Writing onto bad blocks at the first Program after power-up, one socket at
// a time: the marks of blocks the scheme declared bad, zero pages on the
// initial bad blocks, and the fixed mark pattern of one scheme.
#include <cstring>
#include <vector>

#include "LM_Phapi.h"

#include "ModuleNames.h"
#include "NANDAPI.h"
#include "RegAccess.h"
#include "StdNandSupport.h"
#include "ose.h"
#include "stdnand.h"

namespace {


// The fixed mark page: byte 5 of each 16-byte quarter of the 64-byte spare
// area of a 2048-byte page is 0x00.
constexpr u32 kMarkPatternMain = 2048;
constexpr u32 kMarkPatternBytes[] = {2053, 2069, 2085, 2101};

}  // namespace

void StdNand::PageProgramGang(u8* data, u32 words) {
    if (m_DataWidth == 8) {
        const bool masked = (m_DevParms_p->m_OptFlags1 & OptFlags1::MASKED_8BIT_DATA) != 0;
        const u32 interrupts = masked ? IoInterruptsMask() : 0;
        m_NandAPI_p->DataWriteBuff8(data, words);
        if (masked) IoInterruptsRestore(interrupts);
        return;
    }
    // Built byte by byte: the buffer may sit at any address, and the device
    // takes each pair of bytes in the board's order on every host.
    std::vector<u16> deviceWords(words);
    for (u32 w = 0; w < words; ++w) deviceWords[w] = DeviceWordAt(data, w);
    m_NandAPI_p->DataWriteBuff16(deviceWords.data(), words);
}

int StdNand::PageProgramDut(int socket, u32 block, u32 devBlocks[MAX_SOCKETS], int page, u8* data, u32 words) {
    ChipEnable(1);
    bool heldOut[MAX_SOCKETS];
    DisableAllDutsExcept(socket, heldOut);
    ChipEnablePulse();

    int result = OP_PASS;
    if (BlkAddSet(NandCmd::PROGRAM, false, block, devBlocks, u32(page), m_DevParms_p->m_ProgBusyCount, false)) {
        result = OP_ADDR_FAIL;
    } else if (m_FlashAPI_p->SysEvtChk()) {
        result = OP_ABORTED;
    } else {
        PageProgramGang(data, words);
        CommandCycle(NandCmd::PROGRAM_CONFIRM);
        ShortSpin(10);
        // The program status is not examined here.
        BusyWait(int(m_DevParms_p->m_ProgBusyCount), AlgorithmTypes::PROGRAM, int(block << 12 | u32(page)), false);
    }

    for (int i = 0; i < MAX_SOCKETS; ++i) {
        if (heldOut[i]) m_FlashAPI_p->SocketStateSet(1, MAX_SOCKETS - i);
    }
    ChipEnablePulse();
    return result;
}

void StdNand::WriteNewBadBlocks() {
    dbgprintf("StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:");
    if (ResetDevice()) ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "Unknown error calling ResetDie");

    // A mark page beyond the block would land in the next block.
    const u32 markPages =
        m_NumMarkPages <= 0 ? 0 : (u32(m_NumMarkPages) < m_PagesPerBlock ? u32(m_NumMarkPages) : m_PagesPerBlock);
    const u8 active = LM_Phapi::ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!(active & (1u << s)) || !m_NewBadLists[s]) continue;
        for (int j = 0; j < m_NewBadCounts[s]; ++j) {
            const u32 block = m_NewBadLists[s][j];
            // A block number the device does not have would address another block.
            if (block >= m_DevBlocks) continue;
            if (m_NewBadInfo_p && (m_NewBadInfo_p[block] & (1u << s))) continue;
            dbgprintf("DUT%d-%d, ", s, int(block));
            WriteMarkPages(s, block, markPages);
        }
    }
    dbgprintf("\n");
    if (ResetDevice()) ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "Unknown error calling ResetDie");
}

void StdNand::WriteMarkPages(int socket, u32 block, u32 markPages) {
    u32 dieBlocks[MAX_SOCKETS];
    u32 dieIndex[MAX_SOCKETS];
    BlockNumTranslate(block, nullptr, dieBlocks, dieIndex);
    OnEachDieOf(dieIndex, [&] {
        for (u32 page = 0; page < markPages; ++page) {
            ChipEnable(1);
            bool heldOut[MAX_SOCKETS];
            DisableAllDutsExcept(socket, heldOut);
            ChipEnable(0);
            if (BlkAddSet(NandCmd::PROGRAM, false, block, dieBlocks, page, m_DevParms_p->m_ProgBusyCount, false) == 0) {
                PageProgramGang(m_MarkPageBuf, m_PageWords);
                CommandCycle(NandCmd::PROGRAM_CONFIRM);
                ShortSpin(10);
                BusyWait(int(m_DevParms_p->m_ProgBusyCount), AlgorithmTypes::PROGRAM, int(block << 12 | page), true);
            }
            ChipEnable(1);
            EnableDutsExcept(socket, heldOut);
            ChipEnable(0);
        }
        return OP_PASS;
    });
}

// A page buffer of the host's filled with `fill`, for writing bad blocks.
u8* StdNand::MarkFillBuffer(u8 fill) {
    u8* buffer = static_cast<u8*>(HostAlloc(m_PageBytes));
    if (!buffer) ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "No enough memory allocated\n");
    std::memset(buffer, fill, m_PageBytes);
    return buffer;
}

void StdNand::FillBadBlock() {
    u8* zeros = MarkFillBuffer(0x00);
    OnEachBadBlock([&](u32 block, u32 dieBlocks[MAX_SOCKETS]) {
        if (m_bb_mgr_p->EraseBadBlockBeforeFillWithZeros() == 1) {
            BlkAddSet(NandCmd::ERASE, false, block, dieBlocks, 0, m_read_timeout, true);
            CommandCycle(NandCmd::ERASE_CONFIRM);
            ShortSpin(100);
            // The erase status is not examined, but the fill's program
            // polls are far too few for an erase: wait for it here, so a
            // device still erasing is not failed as never ready.
            BusyWait(int(m_DevParms_p->m_EraseBusyCount), AlgorithmTypes::ERASE, int(DeviceAddrCompute(block, 0)),
                     false);
        }
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            if (!IsBlockBad(u32(s), block)) continue;
            for (int page = 0; page < 2; ++page) {
                PageProgramDut(s, block, dieBlocks, page, zeros, m_PageWords);
                ChipEnablePulse();
            }
        }
    });
    HostFree(zeros);
}

void StdNand::MarkBadBlock() {
    if (m_MainSize != kMarkPatternMain)
        ExcErrorMsg(ERR_LAYOUT, __LINE__, kStdNandFile, "MarkBadBlock() can only run with large page device!");
    u8* pattern = MarkFillBuffer(0xFF);
    for (u32 at : kMarkPatternBytes) {
        if (at < m_PageBytes) pattern[at] = 0x00;
    }
    OnEachBadBlock([&](u32 block, u32 dieBlocks[MAX_SOCKETS]) {
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            if (!IsBlockBad(u32(s), block)) continue;
            for (u32 page = 0; page < m_PagesPerBlock; ++page)
                PageProgramDut(s, block, dieBlocks, int(page), pattern, m_PageWords);
            ChipEnable(0);
        }
    });
    HostFree(pattern);
    ResetDevice();
    ChipEnable(0);
}

// Marks every bad block anew: the marks are read again, the scheme learns
// the result as at power-up, and each block bad on a socket gets zero pages
// on its mark pages there. Blocks the scheme named at power-up stay in the
// array it is told; only those it asked to have written are written.
void StdNand::SetBadBlockMarks() {
    dbgprintf("StdNand::SetBadBlockMarks()\n");
    if (BadBlockMemUpdate(m_PrimaryBadBlockInfo_p))
        ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "Unknown error calling BadBlockMemUpdate");
    std::vector<u8> toWrite(m_PrimaryBadBlockInfo_p, m_PrimaryBadBlockInfo_p + m_DevBlocks);
    if (m_MarkBadResult != MARK_REQUEST_NONE) AddNewBadBlocksToTable(m_PrimaryBadBlockInfo_p);
    if (m_MarkBadResult == MARK_REQUEST_WRITE) AddNewBadBlocksToTable(toWrite.data());
    ReportBadBlocksToScheme();
    WriteZeroMarkPages(toWrite.data());
    if (ResetDevice()) ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "Unknown error calling ResetDie");
}

// Zero pages on the mark pages of each block, on the active sockets whose
// bit `badBlocks` sets for it.
void StdNand::WriteZeroMarkPages(const u8* badBlocks) {
    u8* zeros = MarkFillBuffer(0x00);
    const u8 active = LM_Phapi::ActiveDUTMaskGet();
    OnEachBadBlock(
        [&](u32 block, u32 dieBlocks[MAX_SOCKETS]) {
            for (int s = 0; s < MAX_SOCKETS; ++s) {
                if (!(badBlocks[block] & active & (1u << s))) continue;
                for (int k = 0; k < GetBBMarkPages(int(block)); ++k)
                    PageProgramDut(s, block, dieBlocks, GetRealBBMarkPage(int(block), k), zeros, m_PageWords);
            }
        },
        badBlocks);
    HostFree(zeros);
    SwitchToDie(0, nullptr);
}
