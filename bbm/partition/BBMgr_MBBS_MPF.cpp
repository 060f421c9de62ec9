#include "BBMgr_MBBS_MPF.h"

#include <cstdio>

#include "ose.h"

BB_SCHEME(BBMgr_MBBS_MPF, "Multi bad block scheme multi partition style", 243, BBMgr_MBBS_MPF)

namespace {

constexpr const char* kPrefix = "ALG_MBBS:";
constexpr const char* kShortage = "Not enough blocks in partition %d on SKT %d \n";

}  // namespace

BBMgr_MBBS_MPF::~BBMgr_MBBS_MPF() {
    dbgprintf("BBMgr_MBBS_MPF: dtor\n");
}

void BBMgr_MBBS_MPF::Initialize() {
    BadBlockMgr::Initialize();
    ReadMbbsPartitions(kPrefix, BB_HERE);
    ReadStrategies(kPrefix, BB_HERE);
    // Refuses a width of neither 8 nor 16 bits and a marker offset beyond
    // the table before any flag changes: one code per spare byte, the end
    // code last.
    ErasedMarkCode(BB_HERE);
    BuildBaseMarkTable(m_spare_bytes, BB_HERE);
    m_api_p->CommitBlockFlags();
    DeselectGaps(true, true);
    AllocateBlockMaps(BB_HERE);
    AllocateBadMaps(BB_HERE);
}

// A partition is given only when Start, Length and Size are all present. The
// checks also keep every given partition on the device and each one above
// the one before it (partition 1 against partition 0 as well).
void BBMgr_MBBS_MPF::ReadMbbsPartitions(const char* prefix, SourcePlace caller) {
    char name[64];
    auto read = [&](int j, const char* kind, u32* value) {
        std::snprintf(name, sizeof name, "%s Partition %d %s", prefix, j, kind);
        return m_api_p->SpecialFeatureGet(name, value);
    };
    u64 previousTop = 0;  // first block after the previous given partition
    bool previousGiven = false;
    for (int j = 0; j < PartitionMap::kMaxPartitions; ++j) {
        u32 start = 0, length = 0, size = 0;
        const bool given = read(j, "Start", &start) && read(j, "Length", &length) && read(j, "Size", &size);
        if (!given) {
            m_PartStart[j] = m_PartEnd[j] = m_PartLength[j] = m_PartSize[j] = PartitionMap::kUnused;
            continue;
        }
        if (length > size) ErrorRaise(ERR_SETTINGS, caller.line, caller.file, "Partition size too small for data.");
        if (previousGiven && start < previousTop)
            ErrorRaise(ERR_SETTINGS, caller.line, caller.file, "Partition overlap.");
        if (size == 0 || u64(start) + size > m_dev_blocks)
            ErrorRaise(ERR_SETTINGS, caller.line, caller.file, "Partition End Address exceeds device size.");
        m_PartStart[j] = start;
        m_PartLength[j] = length;
        m_PartSize[j] = size;
        m_PartEnd[j] = start + size - 1;
        previousTop = u64(start) + size;
        previousGiven = true;
    }
}

void BBMgr_MBBS_MPF::ReadStrategies(const char* prefix, SourcePlace caller) {
    char name[64];
    for (u32 j = 0; j < kStrategies; ++j) {
        m_BBSPartition[j] = j;
        std::snprintf(name, sizeof name, "%s BBS %u partition", prefix, unsigned(j));
        m_api_p->SpecialFeatureGet(name, &m_BBSPartition[j]);
        if (m_BBSPartition[j] >= u32(PartitionMap::kMaxPartitions))
            ErrorRaisef(ERR_SETTINGS, caller.line, caller.file, "Invalid setting for \"%s\"", name);
    }
}

void BBMgr_MBBS_MPF::AllocateBadMaps(SourcePlace caller) {
    m_BadMap.Allocate(*m_api_p, m_dev_blocks, caller, "Out of memory for the bad-block maps");
}

void BBMgr_MBBS_MPF::FillBadMap(int s) {
    u8* bad = m_BadMap[s];
    for (u32 b = 0; b < m_dev_blocks; ++b) bad[b] = 0;
    const u32 listed = m_bb_table[s] ? m_bb_listed[s] : 0;
    for (u32 k = 0; k < listed; ++k)
        if (m_bb_table[s][k].blk_num < m_dev_blocks) bad[m_bb_table[s][k].blk_num] = 1;
}

void BBMgr_MBBS_MPF::MapBlocks() {
    const int last1 = int(m_BBSPartition[0]);
    const int last2 = int(m_BBSPartition[1]);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!m_BlockMap[s] || !m_BadMap[s]) continue;
        FillBadMap(s);
        // Strategy 3 first: its walk starts from a cleared map.
        MapBlocks_Branch3(s, last2 >= last1 ? last2 + 1 : last1 + 1);
        MapBlocks_Branch1(s, 0, last1);
        MapBlocks_Branch2(s, last1 + 1, last2);
    }
}

void BBMgr_MBBS_MPF::ReportShortage(int s, int partition) {
    EventLogPostf(kShortage, partition, int(SocketNumChange(u32(s) + 1)));
    m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME);
}

void BBMgr_MBBS_MPF::MapBlocks_Branch1(int s, int first, int last) {
    u32* map = m_BlockMap[s];
    for (int j = first; j <= last && j < PartitionMap::kMaxPartitions; ++j) {
        if (!IsPartitionUsed(u32(j))) continue;
        bool anyGood = false;
        for (u32 b = m_PartStart[j]; b <= m_PartEnd[j]; ++b) {
            map[b] = Good(s, b) ? b : kNoBlock;
            anyGood = anyGood || Good(s, b);
        }
        if (!anyGood) return ReportShortage(s, j);
    }
}

// Blocks pair up from the partition's Start; a last block without a partner
// inside the partition is left out.
void BBMgr_MBBS_MPF::MapBlocks_Branch2(int s, int first, int last) {
    u32* map = m_BlockMap[s];
    for (int j = first; j <= last && j < PartitionMap::kMaxPartitions; ++j) {
        if (!IsPartitionUsed(u32(j))) continue;
        bool anyPair = false;
        for (u32 b = m_PartStart[j]; b <= m_PartEnd[j]; b += 2) {
            const bool pair = b < m_PartEnd[j] && Good(s, b) && Good(s, b + 1);
            map[b] = pair ? b : kNoBlock;
            if (b < m_PartEnd[j]) map[b + 1] = pair ? b + 1 : kNoBlock;
            anyPair = anyPair || pair;
        }
        if (!anyPair) return ReportShortage(s, j);
    }
}

void BBMgr_MBBS_MPF::MapBlocks_Branch3(int s, int first) {
    u32* maps[MAX_SOCKETS] = {};
    maps[s] = m_BlockMap[s];
    u32* partBad[MAX_SOCKETS] = {m_PartBadBlocks[0], m_PartBadBlocks[1], m_PartBadBlocks[2], m_PartBadBlocks[3]};
    PartitionMap::MapOptions options;
    options.firstPartition = first;
    PartitionMap::MapBlocks(*this, LayoutGet(), maps, m_dev_blocks, partBad, kShortage, BB_HERE, options);
}

void BBMgr_MBBS_MPF::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                 ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (mode != DATA_MODE_SHARED || !data[0]) return;
    bool anyUnmapped = false;
    for (int s = 0; s < MAX_SOCKETS; ++s)
        anyUnmapped = anyUnmapped || !m_BlockMap[s] || block >= m_dev_blocks || m_BlockMap[s][block] == kNoBlock;
    if (!anyUnmapped) return;
    u8* shared = data[0];
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s)
        data[s] = (m_BlockMap[s] && block < m_dev_blocks && m_BlockMap[s][block] != kNoBlock) ? shared : nullptr;
}

int BBMgr_MBBS_MPF::BBMDisturbBlankCheck() { return 1; }
