#include "BBMgr_MBBS_MPF_BCH4.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Bch4BitsM13.h"
#include "TablePageWords.h"
#include "ose.h"

BB_SCHEME(BBMgr_MBBS_MPF_BCH4, "Multi bad block scheme multi partition style", 249, BBMgr_MBBS_MPF_BCH4)

namespace {

constexpr const char* kPrefix = "ALG_MBBS:";
constexpr const char* kShortage = "Not enough blocks in partition %d on SKT %d \n";
constexpr u32 kMainBytes = 2048;
constexpr u32 kQuarterBytes = 512;
constexpr u32 kParityBytes = 8;
constexpr u32 kQuarters = kMainBytes / kQuarterBytes;
// Logical page: spare bytes after the main area.
constexpr u32 kPatternSpare = 56;
constexpr u32 kVersionSpare = 60;
constexpr u32 kSpareUsed = 64;

}  // namespace

BBMgr_MBBS_MPF_BCH4::~BBMgr_MBBS_MPF_BCH4() {
    dbgprintf("BBMgr_MBBS_MPF_BCH4: dtor\n");
}

// Every check comes before the first block flag changes.
void BBMgr_MBBS_MPF_BCH4::Initialize() {
    BadBlockMgr::Initialize();
    if (m_main_bytes != kMainBytes) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "This BBM only support large page device.");
    if (m_dev_blocks > 4 * m_main_bytes) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "BBTable format is wrong.");
    if (m_page_bytes < kMainBytes + kSpareUsed) ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Spare area too small for the BB-Table");
    ReadMbbsPartitions(kPrefix, BB_HERE);
    for (int j = 0; j < PartitionMap::kMaxPartitions; ++j)
        dbgprintf("Partition %d Start 0x%X Length 0x%X Size 0x%X\n", j, m_PartStart[j], m_PartLength[j], m_PartSize[j]);

    m_BBSPartition[0] = 0;
    m_BBSPartition[1] = 1;
    m_api_p->SpecialFeatureGet("ALG_MBBS: BBS 0 partition", &m_BBSPartition[0]);
    if (m_BBSPartition[0] >= u32(PartitionMap::kMaxPartitions))
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Invalid setting for \"ALG_MBBS: BBS 0 partition\"");
    dbgprintf("BBS %d End block 0x%X\n", 0, m_PartEnd[m_BBSPartition[0]]);

    m_UBootGroup = 3;
    m_api_p->SpecialFeatureGet("MBBS BCH4: Blocks Group for U-Boot", &m_UBootGroup);
    const u32 bootPartition = m_BBSPartition[0];
    // A group of 0 blocks would divide by zero here and map nothing later.
    if (m_UBootGroup == 0 || (IsPartitionUsed(bootPartition) && m_PartLength[bootPartition] % m_UBootGroup != 0))
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "U-Boot Size must be multiple of Blocks Group.");
    m_BBTInitVersion = 0;
    m_bResetBBTVersion = m_api_p->SpecialFeatureGet("MBBS BCH4: BB-Table Init Version", &m_BBTInitVersion) &&
                         m_BBTInitVersion != 0;
    dbgprintf("MBBS BCH4: Blocks Group for U-Boot %d\n", int(m_UBootGroup));
    dbgprintf("MBBS BCH4: BB-Table Init Version %d\n", int(m_BBTInitVersion));
    dbgprintf("MBBS BCH4: Reset BB-Table Version %d\n", int(m_bResetBBTVersion));

    m_BBTLocation = m_dev_blocks - 1;
    m_BBTReserved = 4;
    m_api_p->SpecialFeatureGet("BB-Table location", &m_BBTLocation);
    m_api_p->SpecialFeatureGet("BB-Table reserved block number", &m_BBTReserved);
    dbgprintf("BB-Table location %d\n", int(m_BBTLocation));
    dbgprintf("BB-Table reserved block number %d\n", int(m_BBTReserved));
    if (!(m_BBTLocation < m_dev_blocks && m_BBTReserved - 1 <= m_BBTLocation && m_BBTReserved >= 2))
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "BB-Table location or reserved block number error.");

    m_api_p->CommitBlockFlags();
    DeselectGaps(true, true);
    for (u32 block : {m_dev_blocks - 1, m_dev_blocks - 2}) {
        if (m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, block))
            EventLogPostf("Warning: BBT reserved block %d may be replaced with BBT information!\n", int(block));
        m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, block, 1);
    }
    m_api_p->CommitBlockFlags();

    AllocateBlockMaps(BB_HERE);
    AllocateBadMaps(BB_HERE);
    m_TablePage.Allocate(*m_api_p, m_page_bytes, BB_HERE, "Out of memory for the BB-Table");
    m_PhysPage.Allocate(*m_api_p, m_page_bytes, BB_HERE, "Out of memory for the BB-Table");
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        std::memset(m_TablePage[s], 0xFF, m_page_bytes);
        std::memset(m_PhysPage[s], 0xFF, m_page_bytes);
    }
}

LinBBT BBMgr_MBBS_MPF_BCH4::Table(int s) const {
    const LinBBT::Layout layout{m_page_bytes, 0, kMainBytes, kMainBytes + kPatternSpare, kMainBytes + kVersionSpare};
    return LinBBT(m_TablePage[s], layout);
}

bool BBMgr_MBBS_MPF_BCH4::SocketActive(int s) { return m_api_p->SocketActiveGet(int(SocketNumChange(u32(s) + 1))) == 1; }

void BBMgr_MBBS_MPF_BCH4::FailSocket(int s) {
    m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME);
}

bool BBMgr_MBBS_MPF_BCH4::BadBlocksReadNotify() {
    if (BBMgr_PartitionBase::BadBlocksReadNotify()) return true;
    CreateBBT();
    return false;
}

void BBMgr_MBBS_MPF_BCH4::MapBlocks() {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!m_BlockMap[s] || !m_BadMap[s]) continue;
        FillBadMap(s);
        // The skip walk starts from a cleared map.
        MapBlocks_Branch3(s, int(m_BBSPartition[0]) + 1);
        MapBootGroups(s);
        CheckTableBlocksFree(s);
    }
}

// A group runs from its first block to the group size or the partition's
// End, whichever comes first, so no group maps a block of the next partition.
void BBMgr_MBBS_MPF_BCH4::MapBootGroups(int s) {
    u32* map = m_BlockMap[s];
    for (int j = 0; j <= int(m_BBSPartition[0]); ++j) {
        if (!IsPartitionUsed(u32(j))) continue;
        for (u32 first = m_PartStart[j]; first <= m_PartEnd[j]; first += m_UBootGroup) {
            bool anyGood = false;
            for (u32 b = first; b < first + m_UBootGroup && b <= m_PartEnd[j]; ++b) {
                map[b] = GoodBlock(s, b) ? b : kNoBlock;
                anyGood = anyGood || GoodBlock(s, b);
            }
            if (!anyGood) {
                EventLogPostf(kShortage, j, int(SocketNumChange(u32(s) + 1)));
                FailSocket(s);
                return;
            }
        }
    }
}

void BBMgr_MBBS_MPF_BCH4::MapBlocks_BBT(int s) {
    u32* map = m_BlockMap[s];
    map[m_dev_blocks - 1] = map[m_dev_blocks - 2] = kNoBlock;
    u32 found = 0;
    for (u32 k = 0; k < m_BBTReserved && found < 2; ++k) {
        const u32 candidate = m_BBTLocation - k;
        if (GoodBlock(s, candidate)) map[m_dev_blocks - 1 - found++] = candidate;
    }
    if (found == 0) {
        EventLogPostf("Not enough blocks to store BBTable on SKT %d \n", int(SocketNumChange(u32(s) + 1)));
        FailSocket(s);
    }
}

// The two table logical blocks are the device's last two: the tables take
// their place whatever a partition put there (Initialize warns when the
// host selects them). A block this job programs that lands on a table's
// device block would put two logical blocks on one device block.
void BBMgr_MBBS_MPF_BCH4::CheckTableBlocksFree(int s) {
    u32* map = m_BlockMap[s];
    const u32 mainBlock = m_dev_blocks - 1, mirrorBlock = m_dev_blocks - 2;
    MapBlocks_BBT(s);
    bool shared = false;
    for (u32 b = 0; b < mirrorBlock && !shared; ++b)
        shared = map[b] != kNoBlock && (map[b] == map[mainBlock] || map[b] == map[mirrorBlock]) &&
                 m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, b);
    if (!shared) return;
    EventLogPostf("Partition blocks share the BB-Table blocks on SKT %d \n", int(SocketNumChange(u32(s) + 1)));
    FailSocket(s);
}

void BBMgr_MBBS_MPF_BCH4::StartNewTable(int s) { std::memset(m_TablePage[s], 0xFF, m_page_bytes); }

void BBMgr_MBBS_MPF_BCH4::CreateBBT() {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        LinBBT table = Table(s);
        const bool found = (m_BBTExist >> s) & 1 && table.FoundPattern() != LinBBT::kNone;
        if (!found) {
            StartNewTable(s);
            dbgprintf("BBMgr_MBBS_MPF_BCH4::CreateBB dut %d Update BB-Table\n", s);
            TwoBitBlockMap map = table.Map();
            for (u32 b = 0; b < m_dev_blocks; ++b)
                if (m_BadMap[s][b]) map.MarkBad(b);
        }
        table.SetVersion(u8(table.Version() + 1));
        if (m_bResetBBTVersion) table.SetVersion(u8(m_BBTInitVersion));
        dbgprintf("BBMgr_MBBS_MPF_BCH4::CreateBB dut %d BB-Table version %d\n", s, table.Version());
    }
}

void BBMgr_MBBS_MPF_BCH4::ConvertLogicPageToPhysicalPage(const u8* logic, u8* physical) {
    if (!logic || !physical) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "ConvertLogicPageToPhysicalPage() Parameter error");
    constexpr u32 kStride = kQuarterBytes + kParityBytes;
    for (u32 q = 0; q < kQuarters; ++q) {
        std::memcpy(physical + kStride * q, logic + kQuarterBytes * q, kQuarterBytes);
        std::memcpy(physical + kStride * q + kQuarterBytes, logic + kMainBytes + kParityBytes * q, kParityBytes);
    }
    // Past the quarters both layouts agree.
    std::memcpy(physical + kStride * kQuarters, logic + kStride * kQuarters, m_page_bytes - kStride * kQuarters);
}

void BBMgr_MBBS_MPF_BCH4::ConvertPhysicalPageToLogicPage(const u8* physical, u8* logic) {
    if (!logic || !physical) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "ConvertPhysicalPageToLogicPage() Parameter error");
    constexpr u32 kStride = kQuarterBytes + kParityBytes;
    for (u32 q = 0; q < kQuarters; ++q) {
        std::memcpy(logic + kQuarterBytes * q, physical + kStride * q, kQuarterBytes);
        std::memcpy(logic + kMainBytes + kParityBytes * q, physical + kStride * q + kQuarterBytes, kParityBytes);
    }
    std::memcpy(logic + kStride * kQuarters, physical + kStride * kQuarters, m_page_bytes - kStride * kQuarters);
}

void BBMgr_MBBS_MPF_BCH4::SealTablePage(int s, LinBBT::Copy copy) {
    u8* logic = m_TablePage[s];
    Table(s).PutPattern(copy);
    for (u32 q = 0; q < kQuarters; ++q)
        BCH_4bits_m13(logic + kQuarterBytes * q, logic + kMainBytes + kParityBytes * q, kQuarterBytes, kParityBytes);
    ConvertLogicPageToPhysicalPage(logic, m_PhysPage[s]);
    BBMgr_SwapEndian(m_PhysPage[s], m_page_bytes, nullptr, 0);
}

// Only the pattern counts: a table whose parity no longer matches still
// lists the blocks the target found bad, and dropping it would program
// over them.
bool BBMgr_MBBS_MPF_BCH4::TablePageValid(const u8* logic) const {
    return LinBBT::FindPattern(logic + kMainBytes + kPatternSpare) != LinBBT::kNone;
}

void BBMgr_MBBS_MPF_BCH4::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                      ImagePageInfo& window) {
    mode = DATA_MODE_SHARED;
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    const bool tableBlock = block == m_dev_blocks - 1 || block == m_dev_blocks - 2;
    if (tableBlock && page != 0) {
        mode = DATA_MODE_SHARED;
        for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = nullptr;
        return;
    }
    u8* shared = data[0];
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        const bool mapped = m_BlockMap[s] && block < m_dev_blocks && m_BlockMap[s][block] != kNoBlock;
        data[s] = mapped ? shared : nullptr;
        if (!mapped || !tableBlock) continue;
        SealTablePage(s, block == m_dev_blocks - 1 ? LinBBT::kMain : LinBBT::kMirror);
        data[s] = m_PhysPage[s];
    }
}

bool BBMgr_MBBS_MPF_BCH4::HasSpecialBBmark() { return false; }

BBMARK_STYLE_E BBMgr_MBBS_MPF_BCH4::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark() {
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark\n");
    m_BBTExist = 0xF0;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!SocketActive(s)) m_BBTExist = u8(m_BBTExist | (1u << s));
        if (m_TablePage[s]) std::memset(m_TablePage[s], 0xFF, m_page_bytes);
        if (m_PhysPage[s]) std::memset(m_PhysPage[s], 0xFF, m_page_bytes);
    }
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark m_BBTExist 0x%X\n", m_BBTExist);
    return 1;
}

int BBMgr_MBBS_MPF_BCH4::BB_TableGetNumPages() { return int(m_BBTReserved); }

int BBMgr_MBBS_MPF_BCH4::BB_TableQueryPage(int index, int& block, int& page) {
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableQueryPage pageindex %d\n", index);
    if (index < 0 || u32(index) >= m_BBTReserved) return 0;
    block = int(m_BBTLocation - u32(index));
    page = 0;
    return 1;
}

// A page counts as a table by its pattern ("Bbt0" or "1tbB"); any other
// page read leaves the socket's buffers erased.
int BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult(int index, u16* data[MAX_SOCKETS]) {
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult pageindex %d\n", index);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if ((m_BBTExist >> s) & 1 || !data[s] || !m_TablePage[s]) continue;
        CopyTablePageWords(data[s], m_PhysPage[s], m_page_bytes, m_data_width);
        BBMgr_SwapEndian(m_PhysPage[s], m_page_bytes, nullptr, 0);
        ConvertPhysicalPageToLogicPage(m_PhysPage[s], m_TablePage[s]);
        if (!TablePageValid(m_TablePage[s])) {
            StartNewTable(s);
            continue;
        }
        dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult dut %d BB-Table found\n", s);
        m_BBTExist = u8(m_BBTExist | (1u << s));
    }
    return (m_BBTExist & 0x0F) != 0x0F;
}

int BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo(u8* badBlockInfo) {
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo m_BBTExist 0x%X\n", m_BBTExist);
    if (!badBlockInfo || (m_BBTExist & 0x0F) != 0x0F) return 0;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!SocketActive(s) || !m_TablePage[s]) continue;
        const TwoBitBlockMap map = Table(s).Map();
        for (u32 b = 0; b < m_dev_blocks; ++b)
            if (map.IsBad(b)) badBlockInfo[b] = u8(badBlockInfo[b] | (1u << s));
    }
    return 1;
}
