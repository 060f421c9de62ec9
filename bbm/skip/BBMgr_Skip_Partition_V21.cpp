#include "BBMgr_Skip_Partition_V21.h"

#include "ose.h"

BB_SCHEME(BBMgr_Skip_Partition_V21, "Skip with Partition V21 style", 215, BBMgr_SkipMPF_V21)

BBMgr_SkipMPF_V21::~BBMgr_SkipMPF_V21() { dbgprintf("BBMgr_SkipMPF_V21: dtor\n"); }

void BBMgr_SkipMPF_V21::Initialize() {
    BadBlockMgr::Initialize();
    m_SpecialRangeStart = 509;
    m_SpecialRangeEnd = 3708;
    m_api_p->SpecialFeatureGet("SWP: Special Range Start Block", &m_SpecialRangeStart);
    m_api_p->SpecialFeatureGet("SWP: Special Range End Block", &m_SpecialRangeEnd);
    // The pairs must end exactly at the range's last block; a range that
    // ends before it starts has no pairs to place.
    if (m_SpecialRangeEnd < m_SpecialRangeStart ||
        (u64(m_SpecialRangeEnd) - m_SpecialRangeStart + 1) % 2 != 0)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "The special Range must have even number of blocks!");
    InitializeMarkedPartitions(BB_HERE);
}

bool BBMgr_SkipMPF_V21::HasSpecialBBmark() { return true; }

bool BBMgr_SkipMPF_V21::HoldsSpecialRange(u32 j) const {
    return m_PartStart[j] <= m_SpecialRangeStart && m_SpecialRangeEnd <= m_PartEnd[j];
}

void BBMgr_SkipMPF_V21::MapBlocks() {
    MapPartitionBlocks(BB_HERE);
    for (int s = 0; s < MAX_SOCKETS; ++s)
        for (u32 j = 0; j < m_PartCount; ++j)
            if (m_BlockMap[s] && HoldsSpecialRange(j)) MapWithPairs(s, j);
}

void BBMgr_SkipMPF_V21::MapWithPairs(int s, u32 j) {
    u32* map = m_BlockMap[s];
    u32 device = m_PartStart[j];
    for (u32 logical = m_PartStart[j]; logical <= m_PartEnd[j];) {
        if (logical == m_SpecialRangeStart) {
            for (; logical <= m_SpecialRangeEnd; logical += 2, device += 2) {
                while (IsBad(s, device) || IsBad(s, device + 1)) device += 2;
                map[logical] = device;
                map[logical + 1] = device + 1;
            }
            continue;
        }
        while (IsBad(s, device)) ++device;
        map[logical++] = device++;
    }
    // Pairs pass over a good block beside each bad one, so the data can run
    // past the partition's end although its single bad blocks fit.
    const bool alreadyFailed = m_PartBadBlocks[s][j] > m_PartSize[j] - m_PartLength[j];
    if (m_PartLength[j] > 0 && map[m_PartStart[j] + m_PartLength[j] - 1] > m_PartEnd[j] && !alreadyFailed)
        FailShortSocket(s, j);
    DropBlocksPastPartitionEnd(s, j);
}
