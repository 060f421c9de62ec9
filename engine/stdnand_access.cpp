// Device access primitives: command, address and status cycles through the
// FPGA to every enabled socket at once, resets, die and socket selection, the
// per-socket failure report and the logical-to-device block translation.
#include <cstring>

#include "LM_Phapi.h"

#include "ModuleNames.h"
#include "NANDAPI.h"
#include "RegAccess.h"
#include "StdNandSupport.h"
#include "stdnand.h"

namespace {


// Empty-loop turns after each status poll.
constexpr u32 kPollPause = 10;

int CountSockets(u32 mask) {
    int count = 0;
    for (int i = 0; i < MAX_SOCKETS; ++i) count += (mask >> i) & 1;
    return count;
}

}  // namespace

// ---- single cycles -------------------------------------------------------

void StdNand::CommandCycle(u8 command) {
    m_NandAPI_p->SetCLE(true);
    m_NandAPI_p->GangWrite(command);
    m_NandAPI_p->SetCLE(false);
}

void StdNand::AddressCycle(u8 address) {
    m_NandAPI_p->SetALE(true);
    m_NandAPI_p->GangWrite(address);
    m_NandAPI_p->SetALE(false);
}

// One address cycle with a byte of its own on each socket.
void StdNand::AddressCyclePerSocket(const u8 bytes[MAX_SOCKETS]) {
    const u16 perSocket[MAX_SOCKETS] = {bytes[0], bytes[1], bytes[2], bytes[3]};
    // Through the registers, the override must not be disturbed between its
    // set-up and its restore.
    m_NandAPI_p->PerSocketCycle(perSocket, true, m_DevParms_p->m_OptFlags1 & OptFlags1::PER_SOCKET_ADDRESS);
}

// The address cycles of one page of each socket's die block, in the order of
// the device's address style. A style above 7 writes nothing.
void StdNand::AddressCycles(u32 dieBlocks[MAX_SOCKETS], u32 page, u32 column, bool rowOnly) {
    u8 cycles[5][MAX_SOCKETS];
    int count = 0;
    int firstRow = 0;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        const u32 row = dieBlocks[s] * m_PagesPerBlock + (page & 0xFFFF);
        int n = 0;
        switch (m_AleStyle) {
        case 0:
            cycles[n++][s] = u8(column);
            firstRow = n;
            cycles[n++][s] = u8(row);
            cycles[n++][s] = u8(row >> 8);
            break;
        case 1:
            cycles[n++][s] = u8(column);
            firstRow = n;
            cycles[n++][s] = u8(row);
            cycles[n++][s] = u8(row >> 8);
            cycles[n++][s] = u8(row >> 16);
            break;
        case 2:
        case 4:
            cycles[n++][s] = u8(column);
            cycles[n++][s] = u8(column >> 8);
            firstRow = n;
            cycles[n++][s] = u8(row);
            cycles[n++][s] = u8(row >> 8);
            break;
        case 3:
        case 5:
        case 6:
        case 7:
            cycles[n++][s] = u8(column);
            cycles[n++][s] = u8(column >> 8);
            firstRow = n;
            cycles[n++][s] = u8(row);
            cycles[n++][s] = u8(row >> 8);
            cycles[n++][s] = u8(row >> 16);
            break;
        default:
            return;
        }
        count = n;
    }
    for (int c = rowOnly ? firstRow : 0; c < count; ++c) AddressCyclePerSocket(cycles[c]);
}

void StdNand::CompareSet(u16 data, u16 mask) {
    IoWrite16(m_CompareDataPort_p, data);
    CompareMaskSet(mask);
}

void StdNand::CompareDataSet(u16 data) { IoWrite16(m_CompareDataPort_p, data); }

void StdNand::CompareMaskSet(u16 mask) {
    m_CompareMaskShadow = mask;
    IoWrite16(m_CompareMaskPort_p, mask);
}

u16 StdNand::GangRead() { return m_NandAPI_p->GangRead(); }

void StdNand::ChipEnable(u32 level) { m_NandAPI_p->PinSet(PIN_NAME_E(m_pinCE), PIN_LEVEL_E(level)); }

void StdNand::ChipEnablePulse() {
    ChipEnable(1);
    ChipEnable(0);
}

void StdNand::ShortSpin(u32 turns) { IoSpin(turns); }

// ---- addressed commands, status, resets ------------------------------------

int StdNand::BlkAddSet(u8 command, bool waitAndRepeat, u32 block, u32 devBlocks[MAX_SOCKETS], u32 page,
                       u32 pollCount, bool rowOnly) {
    const u32 address = DeviceAddrCompute(block, page);
    if (BusyWait(int(pollCount), AlgorithmTypes::READ, int(address), true)) return 1;

    const bool resetFirst = (m_bResetBeforeProg && command == NandCmd::PROGRAM) ||
                            (m_bResetBeforeRead && (command == NandCmd::READ || command == NandCmd::READ_CONFIRM));
    if (resetFirst) {
        ChipEnablePulse();
        CommandCycle(NandCmd::RESET);
        if (BusyWait(int(m_ResetTimeout), AlgorithmTypes::READ, 0, true)) return 1;
    }

    if (m_AleStyle <= 7) {
        CommandCycle(command);
        if (m_DevParms_p->m_OptFlags1 & OptFlags1::CE_PULSE_AFTER_COMMAND) ChipEnablePulse();
        AddressCycles(devBlocks, page, 0, rowOnly);
    }

    // The status polls left the devices in status output; repeating the
    // command returns them to data output.
    if (waitAndRepeat) {
        if (BusyWait(int(pollCount), AlgorithmTypes::READ, int(address), true)) return 1;
        CommandCycle(command);
    }
    return 0;
}

int StdNand::BlkAddSet(u8 command, bool waitAndRepeat, u32 logicalBlock, u32 page, u32 pollCount, bool rowOnly) {
    u32 devBlocks[MAX_SOCKETS] = {logicalBlock, logicalBlock, logicalBlock, logicalBlock};
    u32 dieBlocks[MAX_SOCKETS];
    BlockNumTranslate(logicalBlock, devBlocks, dieBlocks, nullptr);
    return BlkAddSet(command, waitAndRepeat, logicalBlock, dieBlocks, page, pollCount, rowOnly);
}

int StdNand::BusyWait(int pollCount, AlgorithmTypes::DEV_OP_E op, int address, bool report) {
    CompareSet(m_ReadyBitMask, u16(~m_ReadyBitMask));
    CommandCycle(NandCmd::READ_STATUS);
    if (pollCount <= 0) return 0;

    u16 busy = 0;
    for (int poll = 0; poll < pollCount; ++poll) {
        busy = GangRead();
        if (busy == 0) return 0;
        if (m_DevParms_p->m_OptFlags3 & OptFlags3::DOUBLE_ID_COMMAND) CommandCycle(NandCmd::READ_STATUS);
        ShortSpin(kPollPause);
    }
    if (!report) return 0;
    return MisCompare(op, u8(busy), u32(address), 0) ? 0 : 1;
}

int StdNand::ResetDie() {
    ChipEnablePulse();
    CommandCycle(NandCmd::RESET);
    if (BusyWait(int(m_ResetTimeout), AlgorithmTypes::READ, 0, true)) return 1;
    u32 firstBlocks[MAX_SOCKETS] = {0, 0, 0, 0};
    const int result = BlkAddSet(NandCmd::READ, true, 0, firstBlocks, 0, m_read_timeout, false) ? 1 : 0;
    ChipEnable(1);
    return result;
}

int StdNand::ResetDevice() {
    bool failed = false;
    for (u32 die = 0; die < NumDies() && !failed; ++die) {
        SwitchToDie(die, nullptr);
        failed = ResetDie() != 0;
    }
    SwitchToDie(0, nullptr);
    ChipEnable(1);
    return failed ? 1 : 0;
}

// ---- dies and sockets ----------------------------------------------------

bool StdNand::SwitchToDie(u32 die, u32 dieOfSocket[MAX_SOCKETS]) {
    if (NumDies() == 1) return true;
    ChipEnable(1);
    u32 mask = 0xFF;
    if (dieOfSocket) {
        mask = 0;
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            if (dieOfSocket[s] == die) mask |= 1u << s;
        }
    }
    if (!SetDutsState(mask)) return false;
    m_pinCE = m_pDieInfo[die].m_pinCE;
    ChipEnable(0);
    m_DevParms_p->m_DevID = u16(m_pDieInfo[die].m_DieID);
    return true;
}

bool StdNand::CheckDieExist(u32 die, u32 dieOfSocket[MAX_SOCKETS]) {
    if (NumDies() == 1 || !dieOfSocket) return true;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (dieOfSocket[s] == die) return true;
    }
    return false;
}

bool StdNand::SetDutsState(u32 socketMask) {
    if (m_DevParms_p->m_OptFlags2 & OptFlags2::FF_BEFORE_SOCKET_CHANGE) m_NandAPI_p->GangWrite(0xFF);
    const u32 active = LM_Phapi::ActiveDUTMaskGet();
    int activeCount = CountSockets(active);
    for (int i = 0; i < MAX_SOCKETS; ++i) {
        const int hostSocket = MAX_SOCKETS - i;
        const bool wanted = (socketMask >> i) & 1;
        const bool isActive = (active >> i) & 1;
        if (!wanted && isActive) {
            m_FlashAPI_p->SocketStateSet(4, hostSocket);
            m_DisabledDutMask |= 1u << i;
            --activeCount;
            if (m_bKnownAdapter) ChipEnablePulse();
        } else if (wanted && !isActive && (m_DisabledDutMask & (1u << i))) {
            // Only a socket the engine itself took out comes back; one the
            // host failed stays out.
            m_FlashAPI_p->SocketStateSet(1, hostSocket);
            m_DisabledDutMask &= ~(1u << i);
            ++activeCount;
            if (m_bKnownAdapter) ChipEnable(0);
        }
    }
    return activeCount > 0;
}

void StdNand::DisableAllDutsExcept(int socket, bool disabled[MAX_SOCKETS]) {
    for (int i = 0; i < MAX_SOCKETS; ++i) {
        disabled[i] = false;
        if (i != socket && m_FlashAPI_p->SocketActiveGet(MAX_SOCKETS - i) == 1) {
            m_FlashAPI_p->SocketStateSet(4, MAX_SOCKETS - i);
            disabled[i] = true;
        }
    }
}

void StdNand::EnableDutsExcept(int socket, bool disabled[MAX_SOCKETS]) {
    for (int i = 0; i < MAX_SOCKETS; ++i) {
        if (i != socket && disabled[i]) m_FlashAPI_p->SocketStateSet(1, MAX_SOCKETS - i);
    }
}

// ---- failure reports -----------------------------------------------------

bool StdNand::MisCompare(AlgorithmTypes::DEV_OP_E op, u8 socketMask, u32 address, u16 detail) {
    if (socketMask == 0) return m_DisabledDutMask != 0;
    LM_Phapi::SocketFailStatusSet(op, socketMask, address);
    const bool socketsLeft = m_FlashAPI_p->SocketFail(op, socketMask, address, detail);
    // While the engine holds sockets out, the host's "none left" may only
    // mean those.
    return m_DisabledDutMask != 0 ? true : socketsLeft;
}

u32 StdNand::DeviceAddrCompute(u32 block, u32 page) { return block << 12 | page; }

// ---- block translation -----------------------------------------------------

bool StdNand::BlockNumTranslate(u32 logicalBlock, u32 devBlocks[MAX_SOCKETS], u32 dieBlocks[MAX_SOCKETS],
                                u32 dieIndex[MAX_SOCKETS]) {
    const bool inRange =
        m_bb_mgr_p && (m_bb_mgr_p->NumBlocksProgGet() > logicalBlock || m_bb_mgr_p->NumBlocksReadGet() > logicalBlock);

    u32 working[MAX_SOCKETS];
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        working[s] = (devBlocks && !inRange) ? devBlocks[s] : logicalBlock;
        dieBlocks[s] = working[s];
        if (dieIndex) dieIndex[s] = 0;
    }
    if (devBlocks && inRange) m_bb_mgr_p->BlockNumTranslate(logicalBlock, working);

    const bool subtractStart = (m_DevParms_p->m_OptFlags3 & OptFlags3::SUBTRACT_STARTBLK) != 0;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (devBlocks) devBlocks[s] = working[s];
        if (!m_pDieInfo) continue;
        for (u32 die = 0; die < NumDies(); ++die) {
            const NandDieInfo& info = m_pDieInfo[die];
            if (info.m_FirstBlock <= working[s] && working[s] <= info.m_LastBlock) {
                if (dieIndex) dieIndex[s] = die;
                dieBlocks[s] = subtractStart ? working[s] - info.m_FirstBlock : working[s];
                break;
            }
        }
    }
    return true;
}

u8 StdNand::QueryExpOnChipECCState(int block) {
    const u8 hardware = m_bHardwareECC ? 0x0F : 0;
    return u8(hardware | m_bb_mgr_p->QueryExpOnChipECCState(block));
}

// ---- free pages ------------------------------------------------------------

bool StdNand::SkipPageAsFree(u32 block, u32 page) {
    if (block >= m_NumImageBlocks || page >= m_PagesPerBlock) return false;
    if (m_bSkipFreePages) {
        const u32 bit = block * m_PagesPerBlock + page;
        return m_pPageFreeStatus && (m_pPageFreeStatus[bit / 8] >> (bit % 8)) & 1;
    }
    if (m_bSkipLastFreeSpace)
        return m_pBlockLastFreeSpaceBgnPage && page >= m_pBlockLastFreeSpaceBgnPage[block];
    return false;
}

int StdNand::CheckPageFree(const u8* data, u32 block, u32 page, u16 words) {
    if (!(m_bSkipFreePages || m_bSkipLastFreeSpace) || !m_pPageFreeStatus || !data) return 1;
    if (block >= m_NumImageBlocks || page >= m_PagesPerBlock) return 1;
    const u16 bytes = u16(words * (m_DataWidth / 8));
    for (u32 i = 0; i < bytes; ++i) {
        if (data[i] != 0xFF) return 1;
    }
    const u32 bit = block * m_PagesPerBlock + page;
    m_pPageFreeStatus[bit / 8] |= u8(1u << (bit % 8));
    return 1;
}
