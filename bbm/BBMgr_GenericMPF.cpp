#include "BBMgr_GenericMPF.h"

#include "ModuleNames.h"

#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_GenericMPF, "Generic Multiple Partition", 116, BBMgr_GenericMPF)

namespace {

// Missing settings and mapping assertions name the class's header.
const char kHeaderFile[] = "..\\BBMgr_GenericMPF.h";

// Table entries (18 bytes); seven codes are written, the end code last.
constexpr u32 kMarkTableEntries = 9;

}  // namespace

BBMgr_GenericMPF::~BBMgr_GenericMPF() { dbgprintf("BBMgr_GenericMPF: dtor\n"); }

void BBMgr_GenericMPF::Initialize() {
    BadBlockMgr::Initialize();
    ReadPartitionSettings(SourcePlace{__LINE__, kHeaderFile}, BB_HERE);
    // Every used partition is checked before any selection flag changes.
    CheckStartAndLength();
    RefuseWrappingLayout(BB_HERE, PartitionMap::Order::kAnyOrder);
    SelectPartitionData();
    AllocateBlockMaps(BB_HERE);
    BuildSpecialMarkTable();
}

void BBMgr_GenericMPF::CheckStartAndLength() {
    for (int j = 0; j < PartitionMap::kMaxPartitions; ++j) {
        if (!IsPartitionUsed(j)) continue;
        if (s32(m_PartStart[j]) < 0 || m_PartStart[j] > m_dev_blocks)
            ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Partition Start Address is invalid value.");
        u32 dataEnd = m_PartStart[j] + m_PartLength[j];
        if (s32(dataEnd) < 0 || dataEnd > m_dev_blocks)
            ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Partition Length is invalid value.");
    }
}

void BBMgr_GenericMPF::SelectPartitionData() {
    for (u32 b = 0; b < m_dev_blocks; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    for (int j = 0; j < PartitionMap::kMaxPartitions; ++j) {
        if (!IsPartitionUsed(j)) continue;
        const u32 dataEnd = m_PartStart[j] + m_PartLength[j];
        for (u32 b = m_PartStart[j]; b < dataEnd; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 1);
    }
}

// The same seven codes whatever the page size: mark positions in words 0 and 5.
void BBMgr_GenericMPF::BuildSpecialMarkTable() {
    if (m_SpecialBBmark_p) return;
    m_SpecialBBmark_p = static_cast<u16*>(m_api_p->MemAlloc(kMarkTableEntries * 2));
    if (!m_SpecialBBmark_p) return;
    const u16 erased = ErasedMarkCode(BB_HERE);
    const u16 codes[kMarkTableEntries] = {erased, 0, 0, 0, 0, erased, SpecialBBmarkCodes::END, 0, 0};
    for (u32 k = 0; k < kMarkTableEntries; ++k) m_SpecialBBmark_p[k] = codes[k];
}

void BBMgr_GenericMPF::MapBlocks() {
    MapPartitionBlocks("Not enough blocks in partition %d on DUT%d \n", SourcePlace{__LINE__, kHeaderFile});
}

bool BBMgr_GenericMPF::HasSpecialBBmark() { return m_page_size <= 512; }
