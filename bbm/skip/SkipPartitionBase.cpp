#include "SkipPartitionBase.h"

#include <cstdio>

#include "BaseMarkCodes.h"

namespace {

constexpr u32 kMarkCodes = 64;

struct PartitionSettingName {
    char text[40];
    PartitionSettingName(u32 j, const char* kind) {
        std::snprintf(text, sizeof text, "SMP Partition %u %s", unsigned(j + 1), kind);
    }
};

}  // namespace

void SkipPartitionBase::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (int s = 0; s < MAX_SOCKETS; ++s)
        physical[s] = (m_BlockMap[s] && logical < m_dev_blocks) ? m_BlockMap[s][logical] : kNoBlock;
}

u32 SkipPartitionBase::NumBlocksProgGet() { return m_dev_blocks; }

u16* SkipPartitionBase::GetSpecialBBmark() { return m_SpecialBBmark_p; }

bool SkipPartitionBase::IsPartitionUsed(u32 j) const { return j < m_PartCount; }

bool SkipPartitionBase::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    MapBlocks();
    return false;
}

void SkipPartitionBase::InitializeMarkedPartitions(SourcePlace caller) {
    ReadPartitions(kMaxPartitions, caller);
    RefuseBadLayout(caller);
    BuildMarkCodes(caller);
    DeselectReserves(0);
    DeselectOutsidePartitions();
    m_api_p->CommitBlockFlags();
    AllocateBlockMaps(caller);
}

void SkipPartitionBase::ReadPartitions(u32 maxPartitions, SourcePlace caller) {
    SFValueGetPrivate("SMP Partition Number", &m_PartCount, caller.line, caller.file);
    if (m_PartCount > maxPartitions)
        ErrorRaisef(ERR_SETTINGS, caller.line, caller.file, "SMP Partition Number %u is more than %u partitions",
                    unsigned(m_PartCount), unsigned(maxPartitions));
    const u64 pages = m_pages_per_blk;
    for (u32 j = 0; j < m_PartCount; ++j) {
        u32 start = 0, end = 0, length = 0;
        SFValueGetPrivate(PartitionSettingName(j, "Start").text, &start, caller.line, caller.file);
        SFValueGetPrivate(PartitionSettingName(j, "End").text, &end, caller.line, caller.file);
        SFValueGetPrivate(PartitionSettingName(j, "Length").text, &length, caller.line, caller.file);
        m_PartStart[j] = u32(start / pages);
        m_PartEnd[j] = u32(end / pages);
        m_PartLength[j] = u32((length + pages - 1) / pages);
        m_PartSize[j] = m_PartEnd[j] - m_PartStart[j] + 1;
        if (m_PartEnd[j] >= m_dev_blocks)
            ErrorRaise(ERR_SETTINGS, caller.line, caller.file, "Partition End Address exceeds device size.");
    }
}

PartitionMap::Layout SkipPartitionBase::LayoutGet() const {
    return PartitionMap::Layout{m_PartStart, m_PartEnd, m_PartLength, m_PartSize, int(m_PartCount)};
}

void SkipPartitionBase::RefuseBadLayout(SourcePlace caller) {
    for (u32 j = 0; j < m_PartCount; ++j)
        if (m_PartStart[j] > m_PartEnd[j])
            ErrorRaise(ERR_SETTINGS, caller.line, caller.file, "Partition Start Address is invalid value.");
    if (const char* problem = PartitionMap::LayoutProblem(LayoutGet()))
        ErrorRaise(ERR_SETTINGS, caller.line, caller.file, problem);
    for (u32 j = 0; j < m_PartCount; ++j) m_PartReserve[j] = m_PartSize[j] - m_PartLength[j];
}

void SkipPartitionBase::DeselectReserves(u32 firstPartition) {
    for (u32 j = m_PartCount; j-- > firstPartition;)
        for (u32 k = 1; k <= m_PartReserve[j]; ++k) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_PartEnd[j] - k + 1, 0);
}

void SkipPartitionBase::DeselectOutsidePartitions() {
    u32 j = 0;
    for (u32 b = 0; b < m_dev_blocks; ++b) {
        if (j == m_PartCount || b < m_PartStart[j]) {
            m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
        } else {
            b = m_PartEnd[j];
            ++j;
        }
    }
}

void SkipPartitionBase::AllocateBlockMaps(SourcePlace caller) {
    m_BlockMap.Allocate(*m_api_p, m_dev_blocks, caller, "Out of memory for the block maps");
}

void SkipPartitionBase::BuildMarkCodes(SourcePlace caller) {
    if (m_SpecialBBmark_p) return;
    const BaseMarkCodes::Settings settings = BaseMarkCodes::Read(*m_api_p);
    if (const char* problem = BaseMarkCodes::Problem(kMarkCodes, m_data_width, settings))
        ErrorRaise(ERR_SETTINGS, caller.line, caller.file, problem);
    m_SpecialBBmark_p.Allocate(*m_api_p, kMarkCodes, caller, "Out of memory for the mark codes");
    BaseMarkCodes::Fill(m_SpecialBBmark_p, kMarkCodes, m_data_width, m_main_bytes, settings);
}

void SkipPartitionBase::MapPartitionBlocks(SourcePlace caller) {
    u32* partBad[MAX_SOCKETS];
    u32* maps[MAX_SOCKETS];
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        partBad[s] = m_PartBadBlocks[s];
        maps[s] = m_BlockMap[s];
    }
    PartitionMap::MapBlocks(*this, LayoutGet(), maps, m_dev_blocks, partBad, kShortageLine, caller);
    for (int s = 0; s < MAX_SOCKETS; ++s)
        for (u32 j = 0; j < m_PartCount && m_BlockMap[s]; ++j) DropBlocksPastPartitionEnd(s, j);
}

void SkipPartitionBase::DropBlocksPastPartitionEnd(int s, u32 j) {
    for (u32 logical = m_PartStart[j]; logical <= m_PartEnd[j]; ++logical)
        if (m_BlockMap[s][logical] > m_PartEnd[j]) m_BlockMap[s][logical] = kNoBlock;
}

void SkipPartitionBase::FailShortSocket(int socket, u32 partition) {
    EventLogPostf(kShortageLine, int(partition), int(SocketNumChange(socket + 1)));
    m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << socket), 0, FAIL_DETAIL_SCHEME);
}
