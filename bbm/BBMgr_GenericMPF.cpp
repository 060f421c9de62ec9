#include "BBMgr_GenericMPF.h"

#include <algorithm>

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
    SelectPartitionData();
    AllocateBlockMaps(BB_HERE);
    BuildSpecialMarkTable();
    // Ranges that overlap, or data that runs past its End, are taken as they
    // are; the mapping then checks every socket for data without a block.
    m_CheckDataBlocks = PartitionMap::LayoutProblem(LayoutGet()) != nullptr;
    if (m_CheckDataBlocks)
        m_DeviceOwner.Allocate(*m_api_p, m_dev_blocks, BB_HERE, "Out of memory for the partition block maps");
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
    if (!m_CheckDataBlocks) return;
    const u32 active = ActiveSocketMask();
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if ((active >> s) & 1) CheckDataBlocks(s);
}

// Where ranges overlap, a later partition's map replaces an earlier one's
// over the shared blocks, and data past an End lies in another range or in
// none. A programmed data block whose device block is missing, bad or
// already taken by another data block would be written to the wrong place
// or over that block's data: the socket cannot hold the image.
void BBMgr_GenericMPF::CheckDataBlocks(int s) {
    std::fill(&m_DeviceOwner[0], &m_DeviceOwner[0] + m_dev_blocks, 0u);
    for (int j = 0; j < PartitionMap::kMaxPartitions; ++j) {
        if (!IsPartitionUsed(j)) continue;
        for (u32 logical = m_PartStart[j]; logical < m_PartStart[j] + m_PartLength[j]; ++logical) {
            if (logical >= m_dev_blocks || logical >= m_img_blocks) break;
            if (!m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, logical)) continue;
            const u32 device = m_BlockMap[s][logical];
            if (device < m_dev_blocks && !PartitionMap::Listed(*this, s, device) &&
                (m_DeviceOwner[device] == 0 || m_DeviceOwner[device] == logical + 1)) {
                m_DeviceOwner[device] = logical + 1;
                continue;
            }
            EventLogPostf("Image block %d has no free good block on DUT%d", int(logical),
                          int(SocketNumChange(u32(s) + 1)));
            m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME);
            return;
        }
    }
}

bool BBMgr_GenericMPF::HasSpecialBBmark() { return m_page_size <= 512; }
