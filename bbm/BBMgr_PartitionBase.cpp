#include "BBMgr_PartitionBase.h"

#include "ModuleNames.h"

BBMgr_PartitionBase::BBMgr_PartitionBase(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BBMgr_Qualcomm(params, markOffset),
      m_SpecialBBmark_p(nullptr),
      m_BlockMap{} {
    for (int j = 0; j < PartitionMap::kMaxPartitions; ++j) {
        m_PartStartName[j] = PartitionMap::StartName(j);
        m_PartEndName[j] = PartitionMap::EndName(j);
        m_PartLengthName[j] = PartitionMap::LengthName(j);
    }
}

BBMgr_PartitionBase::~BBMgr_PartitionBase() {
    for (auto& map : m_BlockMap) {
        if (map) m_api_p->MemFree(map);
        map = nullptr;
    }
    if (m_SpecialBBmark_p) m_api_p->MemFree(m_SpecialBBmark_p);
    m_SpecialBBmark_p = nullptr;
}

PartitionMap::Layout BBMgr_PartitionBase::LayoutGet() const {
    return PartitionMap::Layout{m_PartStart, m_PartEnd, m_PartLength, m_PartSize, PartitionMap::kMaxPartitions};
}

void BBMgr_PartitionBase::ReadPartitionSettings(SourcePlace missing, SourcePlace caller) {
    for (int j = 0; j < PartitionMap::kMaxPartitions; ++j) {
        SFValueGetPrivate(m_PartStartName[j], &m_PartStart[j], missing.line, missing.file);
        SFValueGetPrivate(m_PartEndName[j], &m_PartEnd[j], missing.line, missing.file);
        SFValueGetPrivate(m_PartLengthName[j], &m_PartLength[j], missing.line, missing.file);
        m_PartSize[j] = m_PartEnd[j] - m_PartStart[j] + 1;
        // An End equal to the block count passes here and stops the mapping.
        if (m_PartEnd[j] != PartitionMap::kUnused && m_PartEnd[j] > m_dev_blocks)
            ErrorRaise(ERR_SETTINGS, caller.line, caller.file, "Partition End Address exceeds device size.");
    }
}

void BBMgr_PartitionBase::RefuseWrappingLayout(SourcePlace caller) {
    if (const char* problem = PartitionMap::LayoutProblem(LayoutGet()))
        ErrorRaise(ERR_SETTINGS, caller.line, caller.file, problem);
}

void BBMgr_PartitionBase::AllocateBlockMaps(SourcePlace caller) {
    for (auto& map : m_BlockMap) {
        if (!map) map = static_cast<u32*>(m_api_p->MemAlloc(m_dev_blocks * 4));
        if (!map) ErrorRaise(ERR_SETTINGS, caller.line, caller.file, "Out of memory for the partition block maps");
    }
}

void BBMgr_PartitionBase::MapPartitionBlocks(const char* shortageFormat, SourcePlace caller) {
    u32* const partBad[MAX_SOCKETS] = {m_PartBadBlocks[0], m_PartBadBlocks[1], m_PartBadBlocks[2],
                                        m_PartBadBlocks[3]};
    PartitionMap::MapBlocks(*this, LayoutGet(), m_BlockMap, m_dev_blocks, partBad, shortageFormat, caller);
}

u16 BBMgr_PartitionBase::ErasedMarkCode(SourcePlace caller) {
    if (m_data_width == 8) return SpecialBBmarkCodes::LOW_BYTE_ERASED;
    if (m_data_width == 16) return SpecialBBmarkCodes::WORD_ERASED;
    ErrorRaise(ERR_SETTINGS, caller.line, caller.file, "device data width specified niether 16 nor 8!?");
}

void BBMgr_PartitionBase::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (int s = 0; s < MAX_SOCKETS; ++s)
        physical[s] = (m_BlockMap[s] && logical < m_dev_blocks) ? m_BlockMap[s][logical] : kNoBlock;
}

u32 BBMgr_PartitionBase::NumBlocksProgGet() { return m_dev_blocks; }

u16* BBMgr_PartitionBase::GetSpecialBBmark() { return m_SpecialBBmark_p; }

bool BBMgr_PartitionBase::IsPartitionUsed(u32 j) { return m_PartStart[j] != PartitionMap::kUnused; }
