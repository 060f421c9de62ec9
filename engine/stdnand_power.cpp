// Power-up with reset, identification and the bad-block hand-over to the
// scheme; the host's ID check; power-down with the mark re-check.
#include <cstring>

#include "LM_Phapi.h"

#include "ModuleNames.h"
#include "NANDAPI.h"
#include "StdNandSupport.h"
#include "ose.h"
#include "stdnand.h"

namespace {

constexpr PIN_NAME_E kPinWriteProtect = PIN_WP;
constexpr PIN_NAME_E kPinFpgaControl179 = PIN_NAME_E(179);
constexpr u32 kAdapterWithout179 = 531;
constexpr int kPowerUpIdPasses = 256;

}  // namespace

void StdNand::PowerUp() {
    dbgprintf("StdNand::PowerUp\n");
    SetUpPrePowerUp();
    if (m_DevParms_p->m_OptFlags3 & 0x80000000u) {
        m_FlashAPI_p->Supply3Set(m_DevParms_p->m_Supply3, 0);
        m_FlashAPI_p->Supply1Set(m_DevParms_p->m_Supply1, 0);
    } else {
        m_FlashAPI_p->Supply1Set(m_DevParms_p->m_Supply1, 0);
        m_FlashAPI_p->Supply3Set(m_DevParms_p->m_Supply3, 0);
    }
    m_FlashAPI_p->Supply2Set(m_DevParms_p->m_Supply2, 1);
    SetUpPostPowerUp();
    m_KTStreamPos = ~u64(0);
}

void StdNand::SetUpPrePowerUp() {
    dbgprintf("StdNand::SetUpPrePowerUp\n");
    m_DisabledDutMask = 0;
    m_FirstOpFlags = 0xFF;
    for (u32& left : m_BlockErrBitsLeft) left = ~u32(0);
    std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);

    ApplyFpgaSettings();
    if (m_FlashAPI_p->PinValid(PIN_NAME_E(m_pinSE))) m_FlashAPI_p->PinLevelSet(PIN_NAME_E(m_pinSE), 0, 0, 0);
    m_FlashAPI_p->PinLevelSet(kPinWriteProtect, 0, 0, 0);
    if (m_DevParms_p->m_AdapterNum != kAdapterWithout179) m_FlashAPI_p->PinLevelSet(kPinFpgaControl179, 0, 0, 0);
    ChipEnable(1);
}

void StdNand::SetUpPostPowerUp() {
    dbgprintf("StdNand::SetUpPostPowerUp\n");
    ShortSpin(10000);
    SwitchToDie(0, nullptr);
    m_FlashAPI_p->PinLevelSet(kPinWriteProtect, 1, 0, 0);
    if (m_DevParms_p->m_AdapterNum != kAdapterWithout179) m_FlashAPI_p->PinLevelSet(kPinFpgaControl179, 0, 0, 0);
    ChipEnable(1);
    m_FlashAPI_p->DutOutputsEnable(1);
    delay(10);

    if (ResetDevice()) ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "Unknown error calling ResetDie");
    // Failing sockets are reported inside the loop; its answer adds nothing.
    if (!m_bSafetyIDCheckOff) IDCheckLoop(kPowerUpIdPasses);
    if (BadBlockMemUpdate(m_PrimaryBadBlockInfo_p))
        ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "Unknown error calling BadBlockMemUpdate");
    HandBadBlocksToScheme();
    if (ResetDevice()) ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "Unknown error calling ResetDie");
    PreProgVeriBlocksFlagRestore();
}

// The scheme learns the scanned bad blocks in a fixed order: blocks to mark
// bad, new devices, each bad block, the whole array, the report, the check.
void StdNand::HandBadBlocksToScheme() {
    m_MarkBadResult = m_bb_mgr_p->GetBlocksToMarkBad(m_NewBadCounts, m_NewBadLists, m_MarkPageBuf, &m_NumMarkPages);
    if (m_MarkBadResult != MARK_REQUEST_NONE) {
        if (m_NewBadInfo_p) ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "Memory Leak Detected");
        m_NewBadInfo_p = new u8[m_DevBlocks];
        std::memcpy(m_NewBadInfo_p, m_PrimaryBadBlockInfo_p, m_DevBlocks);
        AddNewBadBlocksToTable(m_PrimaryBadBlockInfo_p);
    }
    ReportBadBlocksToScheme();
}

// The bad-block array as it stands goes to the scheme from a clean start:
// new devices, each bad block, the whole array, the report, the check.
void StdNand::ReportBadBlocksToScheme() {
    m_bb_mgr_p->NewDevicesNotify();
    for (u32 block = 0; block < m_DevBlocks; ++block) {
        const u8 sockets = m_PrimaryBadBlockInfo_p[block];
        if (sockets && m_bb_mgr_p->ReportBadBlock(sockets, block))
            ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "Unknown error calling ReportBadBlock");
    }
    m_bb_mgr_p->ReportBackBadBlock(m_PrimaryBadBlockInfo_p);
    m_bb_mgr_p->PostBadBlockInfo();
    if (m_bb_mgr_p->BadBlocksReadNotify())
        ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "unexpected number or position of bad blocks see eventlog");
}

void StdNand::PreProgVeriBlocksFlagRestore() {
    const u32 count = m_bb_mgr_p->GetNumBlocksPreProg();
    for (u32 i = 0; i < count; ++i) {
        u32 devBlocks[MAX_SOCKETS] = {0, 0, 0, 0};
        const u32 block = u32(m_bb_mgr_p->GetPreProgBlock(i, devBlocks));
        if (block < m_NumImageBlocks && i < m_PreProgBlockSlots && m_PreProgBlocks[i]) {
            m_FlashAPI_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, block, 1);
            m_PreProgBlocks[i] = 0;
        }
    }
}

// Reads the two ID bytes of every enabled socket after an ID command;
// answers the failing sockets and sets `expected` to the byte they missed.
u16 StdNand::ReadIdBytes(u16& expected) {
    expected = m_DevParms_p->m_MfgID;
    CompareDataSet(expected);
    u16 failing = GangRead();
    if (failing == 0) {
        expected = m_DevParms_p->m_DevID;
        CompareDataSet(expected);
        failing = GangRead();
    }
    return failing;
}

void StdNand::IssueReadId() {
    if (m_DevParms_p->m_OptFlags3 & OptFlags3::DOUBLE_ID_COMMAND) {
        CommandCycle(NandCmd::READ_ID);
        AddressCycle(0x00);
    }
    CommandCycle(NandCmd::READ_ID);
    AddressCycle(0x00);
}

bool StdNand::IDCheckLoop(int count) {
    StdNandLogf("StdNand::IDCheckLoop: count = %d", count);
    SwitchToDie(0, nullptr);
    CompareMaskSet(m_DefaultBBMarkMask);

    bool stopped = false;
    for (u32 die = 0; die < NumDies() && !stopped; ++die) {
        SwitchToDie(die, nullptr);
        for (int pass = 0; pass < count && !stopped; ++pass) {
            ChipEnable(0);
            if (m_DevParms_p->m_OptFlags3 & OptFlags3::DOUBLE_ID_COMMAND) {
                CommandCycle(NandCmd::READ_ID);
                AddressCycle(0x00);
                CompareDataSet(m_DevParms_p->m_MfgID);
            }
            CommandCycle(NandCmd::READ_ID);
            AddressCycle(0x00);
            // The data lines are driven to alternating levels before the read,
            // so a socket without a device does not read back what it saw last.
            m_NandAPI_p->SetDataPins(pass % 2 == 0 ? 0xFFFF : 0x0000, true);
            u16 expected = 0;
            const u16 failing = ReadIdBytes(expected);
            if (failing) {
                if (!MisCompare(AlgorithmTypes::IDCHECK, u8(failing), 0, expected)) stopped = true;
                char line[128] = "StdNand::IDCheckLoop(): failed on socket(s): ";
                StdNandAppendSocketList(line, sizeof line, failing);
                LM_Phapi::Post2EvtLog(line);
            }
            if ((m_DevParms_p->m_OptFlags2 & OptFlags2::DIE_RESET_AFTER_ID) && ResetDie()) stopped = true;
            if (!stopped) ChipEnable(1);
        }
    }
    ChipEnable(1);
    const bool resetFailed = ResetDevice() != 0;
    return !stopped && !resetFailed;
}

int StdNand::IDCheck() {
    dbgprintf("StdNand::IDCheck()\n");
    SwitchToDie(0, nullptr);
    bool passing = true;
    for (u32 die = 0; die < NumDies() && passing; ++die) {
        SwitchToDie(die, nullptr);
        ChipEnable(0);
        IssueReadId();
        CompareSet(m_DevParms_p->m_MfgID, m_DefaultBBMarkMask);

        u16 failing = GangRead();
        if (failing && !MisCompare(AlgorithmTypes::IDCHECK, u8(failing), 0, m_DevParms_p->m_MfgID)) passing = false;
        if (!passing) break;

        CompareDataSet(m_DevParms_p->m_DevID);
        failing = GangRead();
        if (failing && !MisCompare(AlgorithmTypes::IDCHECK, u8(failing), 0, m_DevParms_p->m_DevID)) return 0;

        for (int i = 0; i < m_NumExtraIDs; ++i) {
            CompareDataSet(m_ExtraIDs[i]);
            failing = GangRead();
            if (failing && !MisCompare(AlgorithmTypes::IDCHECK, u8(failing), 0xED00u + u32(i), m_ExtraIDs[i]))
                return 0;
        }
    }
    if (ResetDevice()) return 0;
    return passing ? 1 : 0;
}

void StdNand::PowerDown() {
    dbgprintf("StdNand::PowerDown()\n");
    SwitchToDie(0, nullptr);
    ResetDevice();

    u8 changedSockets = 0;
    if (m_bCheckBBMarkInImage && m_FlashAPI_p->SysEvtChk() == 0) changedSockets = RecheckMarks();
    if (changedSockets) MisCompare(AlgorithmTypes::READ, changedSockets, 0, 0);

    std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
    delete[] m_NewBadInfo_p;
    m_NewBadInfo_p = nullptr;
    if (m_MarkPageBuf) std::memset(m_MarkPageBuf, 0xFF, m_PageBytes);
    m_bb_mgr_p->CleanUpGetBlocksToMarkBad(m_NewBadCounts, m_NewBadLists);

    ChipEnable(1);
    m_FlashAPI_p->PinLevelSet(kPinWriteProtect, 0, 0, 0);
    ShortSpin(1000);
    m_FlashAPI_p->DutOutputsEnable(0);
    m_FlashAPI_p->Supply1Set(0, 0);
    m_FlashAPI_p->Supply2Set(0, 0);
    m_FlashAPI_p->Supply3Set(0, 1);
    if (m_NandAPI_p->SpeedUpInstalled()) m_NandAPI_p->KT_Reset();
}

// Re-reads the marks and posts every block whose marks changed on an active
// socket during the job; answers the sockets concerned.
u8 StdNand::RecheckMarks() {
    if (BadBlockMemUpdate(m_SecondaryBadBlockInfo_p)) return 0;
    // Blocks the scheme named but whose marks were not written in this job.
    if (m_MarkBadResult == MARK_REQUEST_TABLE_ONLY || (m_MarkBadResult == MARK_REQUEST_WRITE && m_bReadDone))
        AddNewBadBlocksToTable(m_SecondaryBadBlockInfo_p);
    m_bReadDone = false;

    const u8 active = LM_Phapi::ActiveDUTMaskGet();
    u8 changedSockets = 0;
    for (u32 block = 0; block < m_DevBlocks; ++block) {
        const u8 was = m_PrimaryBadBlockInfo_p[block];
        const u8 now = m_SecondaryBadBlockInfo_p[block];
        const u8 changed = u8((was ^ now) & active);
        if (!changed) continue;
        StdNandLogf("Inconsistent Bad Block Info: Block %d was 0x%X, now it's 0x%X\n", int(block), was, now);
        changedSockets |= changed;
    }
    return changedSockets;
}
