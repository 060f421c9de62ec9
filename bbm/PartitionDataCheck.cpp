#include "PartitionDataCheck.h"

#include <algorithm>
#include <cstdio>

#include "ModuleNames.h"

bool PartitionDataCheck::Prepare(BBMgr_PartitionBase& scheme, SourcePlace where, const char* message) {
    const PartitionMap::Layout layout{scheme.m_PartStart, scheme.m_PartEnd, scheme.m_PartLength, scheme.m_PartSize,
                                      PartitionMap::kMaxPartitions};
    m_needed = PartitionMap::LayoutProblem(layout) != nullptr;
    if (m_needed) m_owner.Allocate(*scheme.m_api_p, scheme.m_dev_blocks, where, message);
    return m_needed;
}

void PartitionDataCheck::Run(BBMgr_PartitionBase& scheme, u32 active) {
    if (!m_needed) return;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!((active >> s) & 1) || HoldsEveryDataBlock(scheme, s)) continue;
        scheme.m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME);
    }
}

bool PartitionDataCheck::HoldsEveryDataBlock(BBMgr_PartitionBase& scheme, int s) {
    const u32 blocks = scheme.m_dev_blocks;
    std::fill(m_owner.get(), m_owner.get() + blocks, 0u);
    for (u32 j = 0; j < u32(PartitionMap::kMaxPartitions); ++j) {
        if (!scheme.IsPartitionUsed(j)) continue;
        const u64 dataEnd = u64(scheme.m_PartStart[j]) + scheme.m_PartLength[j];
        for (u32 logical = scheme.m_PartStart[j]; logical < dataEnd; ++logical) {
            if (logical >= blocks || logical >= scheme.m_img_blocks) break;
            if (!scheme.m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, logical)) continue;
            const u32 device = scheme.m_BlockMap[s][logical];
            if (device < blocks && !PartitionMap::Listed(scheme, s, device) &&
                (m_owner[device] == 0 || m_owner[device] == logical + 1)) {
                m_owner[device] = logical + 1;
                continue;
            }
            char line[100];
            std::snprintf(line, sizeof line, "Image block %d has no free good block on DUT%d", int(logical),
                          int(BadBlockMgr::SocketNumChange(u32(s) + 1)));
            scheme.m_api_p->EventLogPost(line);
            return false;
        }
    }
    return true;
}
