#include "BBMgr_Skip_iMX51_2Kpage.h"

#include <cstdio>
#include <cstring>

#include "Imx51NfcBch.h"
#include "LinBBT.h"
#include "ModuleNames.h"
#include "ose.h"
#include "SchemeRegistration.h"
#include "TwoBitBlockMap.h"

BB_SCHEME(BBMgr_Skip_iMX51_2Kpage, "Skip_iMX51_2Kpage", 197, BBMgr_Skip_iMX51_2Kpage)

namespace {

constexpr u32 kTableBlocks = 2;
constexpr u32 kSectorData = 512;
constexpr u8 kTableVersion = 1;
constexpr u32 kCheckOffset = 520;
// The table in the first sector: map from byte 0, pattern, version, check bytes.
constexpr LinBBT::Layout kTableLayout{BBMgr_Skip_iMX51_2Kpage::kTablePageBytes, 0, kSectorData, 512, 516};

}  // namespace

BBMgr_Skip_iMX51_2Kpage::BBMgr_Skip_iMX51_2Kpage(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : SkipTopBlocksBase(params, markOffset) {
    m_bb_mark_offset = 0;
    u32 setting = 0;
    if (m_api_p->SpecialFeatureGet("Bad Block Marker Offset", &setting)) m_bb_mark_offset = setting;
}

BBMgr_Skip_iMX51_2Kpage::~BBMgr_Skip_iMX51_2Kpage() { dbgprintf("BBMgr_Skip_iMX51_2Kpage: dtor\n"); }

void BBMgr_Skip_iMX51_2Kpage::Initialize() {
    BadBlockMgr::Initialize();
    ReadPartitions();
    if (m_main_bytes != 2048) {
        dbgprintf("BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.\n");
        ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    }
    // The map must fit the table sector's 512 data bytes.
    if (m_dev_blocks > kMaxBlocks || m_dev_blocks < m_blk_bad_max + kTableBlocks ||
        m_page_bytes != kTablePageBytes)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Skip_iMX51_2Kpage serves devices of 2048 + 64-byte pages and up to 2048 blocks");
    AllocateBlockMaps(BB_HERE);
    SelectBlocks();
    m_bbt_pages.Allocate(*m_api_p, MAX_SOCKETS * 2 * kTablePageBytes, BB_HERE, "No Enough memory allocated\n");
    std::memset(m_bbt_pages, 0xFF, MAX_SOCKETS * 2 * kTablePageBytes);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        BuildTablePage(TablePage(s, false), -1, false);
        BuildTablePage(TablePage(s, true), -1, true);
    }
}

void BBMgr_Skip_iMX51_2Kpage::ReadPartitions() {
    SFValueGetPrivate("SMP Partition Number", &m_PartCount, __LINE__, kFile);
    if (m_PartCount > kMaxPartitions)
        ErrorRaisef(ERR_SETTINGS, __LINE__, kFile, "SMP Partition Number %u exceeds %u", unsigned(m_PartCount),
                    unsigned(kMaxPartitions));
    const u32 blockBytes = m_pages_per_blk * m_main_bytes;
    for (u32 j = 0; j < m_PartCount; ++j) {
        char name[48];
        u32 start = 0, end = 0, length = 0;
        std::snprintf(name, sizeof name, "SMP Partition %u Start", unsigned(j + 1));
        SFValueGetPrivate(name, &start, __LINE__, kFile);
        std::snprintf(name, sizeof name, "SMP Partition %u End", unsigned(j + 1));
        SFValueGetPrivate(name, &end, __LINE__, kFile);
        std::snprintf(name, sizeof name, "SMP Partition %u Length", unsigned(j + 1));
        SFValueGetPrivate(name, &length, __LINE__, kFile);
        m_PartStart[j] = start / blockBytes;
        m_PartEnd[j] = (end + 1) / blockBytes - 1;
        m_PartLength[j] = length / blockBytes + (length % blockBytes ? 1 : 0);
        if (m_PartEnd[j] > m_dev_blocks && m_PartEnd[j] != kNoBlock)
            ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Partition End Address exceeds device size.");
    }
}

// Flags only for device blocks: a start or length from the settings that
// reaches past the device selects nothing there.
void BBMgr_Skip_iMX51_2Kpage::SetProgramFlags(u32 first, u32 end, bool on) {
    if (end > m_dev_blocks) end = m_dev_blocks;
    for (u32 b = first; b < end; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, on);
}

void BBMgr_Skip_iMX51_2Kpage::SelectBlocks() {
    u64 c = 0;
    for (u32 j = 0; j < m_PartCount; ++j) {
        c = u64(m_PartStart[j]) + m_PartLength[j];
        SetProgramFlags(m_PartStart[j], u32(c < m_dev_blocks ? c : m_dev_blocks), true);
        // An end of -1 (a partition inside its first block) deselects nothing.
        const u64 end = m_PartEnd[j] == kNoBlock ? 0 : u64(m_PartEnd[j]) + 1;
        if (c < end) {
            SetProgramFlags(u32(c), u32(end), false);
            c = end;
        }
    }
    const u32 firstTable = m_dev_blocks - kTableBlocks;
    if (c < firstTable) SetProgramFlags(u32(c), firstTable, false);
    SetProgramFlags(firstTable, m_dev_blocks, true);
    m_api_p->CommitBlockFlags();
}

u8* BBMgr_Skip_iMX51_2Kpage::TablePage(int socket, bool mainTable) const {
    return m_bbt_pages + (2 * u32(socket) + (mainTable ? 1 : 0)) * kTablePageBytes;
}

void BBMgr_Skip_iMX51_2Kpage::BuildTablePage(u8* page, int socket, bool mainTable) {
    LinBBT table(page, kTableLayout);
    table.ClearMap();
    if (socket >= 0) {
        TwoBitBlockMap map = table.Map();
        for (u32 k = 0; k < m_bb_listed[socket]; ++k) map.MarkBad(m_bb_table[socket][k].blk_num);
    }
    table.PutPattern(mainTable ? LinBBT::kMain : LinBBT::kMirror);
    table.SetVersion(kTableVersion);
    for (u32 i = 517; i < kCheckOffset; ++i) page[i] = 0xFF;
    ECC_Skip_iMX51_8BYTE(page, page + kCheckOffset);
}

bool BBMgr_Skip_iMX51_2Kpage::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    BuildBlockMaps(kTableBlocks);
    if (FailSocketsWithUnplacedBlocks()) return true;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        BuildTablePage(TablePage(s, false), s, false);
        BuildTablePage(TablePage(s, true), s, true);
    }
    return false;
}

// The partitions may select image blocks up to the table blocks, but only
// blocks below D - B have a place, and bad blocks can push the last of them
// onto a table block. Such a block would be written to no device block (its
// address wraps onto the device's top) or over a table, so its socket fails.
bool BBMgr_Skip_iMX51_2Kpage::FailSocketsWithUnplacedBlocks() {
    const u32 firstTable = m_dev_blocks - kTableBlocks;
    const u32 active = ActiveSocketMask();
    u32 failed = 0;
    for (u32 logical = 0; logical < firstTable; ++logical) {
        if (!m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, logical)) continue;
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            const u32 bit = 1u << s;
            if (!(active & bit) || (failed & bit) || m_BlockMap[s][logical] < m_BlockMap[s][firstTable]) continue;
            failed |= bit;
            EventLogPostf("Device failed due to image block %d without a place below the table blocks: skt:%d",
                          int(logical), int(SocketNumChange(u32(s) + 1)));
        }
    }
    bool stop = false;
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if ((failed >> s) & 1)
            stop |= !m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME);
    return stop;
}

void BBMgr_Skip_iMX51_2Kpage::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                          ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (!m_bbt_pages || page != 0 || block + kTableBlocks < m_dev_blocks || block >= m_dev_blocks) return;
    const bool mainTable = block == m_dev_blocks - 1;
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = TablePage(s, mainTable);
}
