#include "BBMgr_QualcommMPF_21.h"

#include <cstdio>
#include <initializer_list>

#include "ose.h"

BB_SCHEME(BBMgr_QualcommMPF_21, "Qualcomm Multiple Partition v2.1", 115, BBMgr_QualcommMPF_21)

namespace {

constexpr u32 kMarkTableEntries = 64;

}  // namespace

BBMgr_QualcommMPF_21::~BBMgr_QualcommMPF_21() {
    dbgprintf("BBMgr_QualcommMPF_21: dtor\n");
    if (m_SpecialBBmark_p) m_api_p->MemFree(m_SpecialBBmark_p);
    m_SpecialBBmark_p = nullptr;
}

void BBMgr_QualcommMPF_21::Initialize() {
    BadBlockMgr::Initialize();
    ReadCountAndOffset();
    AllocatePartitionArrays();
    ReadPartitions();
    ReadMarkPosition();
    SelectPartitionData();
    AllocateBlockMaps();
    BuildMarkTable();
}

// "QMP Max Partitions" and "QMP Data Offset". A count above the device's
// blocks cannot name partitions the device carries; an offset must be whole
// image blocks within the device.
void BBMgr_QualcommMPF_21::ReadCountAndOffset() {
    SFValueGetPrivate("QMP Max Partitions", &m_PartCount, __LINE__, kFile);
    if (m_PartCount == 0) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Image Error: Number of Partitions set to 0.");
    if (m_PartCount > m_dev_blocks)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Image Error: Number of Partitions exceeds device size.");
    SFValueGetPrivate("QMP Data Offset", &m_DataOffset, __LINE__, kFile);
    const u32 imageBlockLength = m_full_page_size * m_pages_per_blk;
    if (m_DataOffset % imageBlockLength != 0)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "This algorithm only supports data beginning at a block offset.");
    m_DataOffsetBlocks = m_DataOffset / imageBlockLength;
    if (m_DataOffsetBlocks >= m_dev_blocks)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Data Offset exceeds device size.");
}

// The arrays are sized for this Initialize's partition count.
void BBMgr_QualcommMPF_21::AllocatePartitionArrays() {
    constexpr const char* kMessage = "Out of memory for the partition tables";
    for (HostBuffer<u32>* array : {&m_PartStart, &m_PartEnd, &m_PartLength, &m_PartSize})
        array->Allocate(*m_api_p, m_PartCount, BB_HERE, kMessage);
    m_PartBadBlocks.Allocate(*m_api_p, m_PartCount, BB_HERE, kMessage);
}

void BBMgr_QualcommMPF_21::ReadPartitions() {
    char name[48];
    auto read = [&](u32 j, const char* kind, u32* value) {
        std::snprintf(name, sizeof name, "QMP Partition %u %s", unsigned(j), kind);
        SFValueGetPrivate(name, value, __LINE__, kFile);
    };
    for (u32 j = 0; j < m_PartCount; ++j) {
        read(j, "Start", &m_PartStart[j]);
        read(j, "End", &m_PartEnd[j]);
        read(j, "Length", &m_PartLength[j]);
        m_PartSize[j] = m_PartEnd[j] - m_PartStart[j] + 1;
        if (m_PartEnd[j] != PartitionMap::kUnused && m_PartEnd[j] > m_dev_blocks)
            ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Partition End Address exceeds device size.");
    }
    const PartitionMap::Layout layout = LayoutGet();
    if (const char* problem = PartitionMap::LayoutProblem(layout)) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, problem);
    // With the offset a partition's last data blocks would lie past its End
    // and have no device block: refused where this job programs one.
    for (u32 j = 0; j < m_PartCount; ++j) {
        if (!layout.Used(int(j)) || u64(m_PartLength[j]) + m_DataOffsetBlocks <= m_PartSize[j]) continue;
        const u64 dataEnd = u64(m_PartStart[j]) + m_DataOffsetBlocks + m_PartLength[j];
        for (u64 b = u64(m_PartStart[j]) + m_PartSize[j]; b < dataEnd && b < m_dev_blocks; ++b)
            if (m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, u32(b)))
                ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Partition Length is invalid value.");
    }
}

// Logical block b stays selected only when it holds data of a used
// partition: Start + offset <= b < Start + Length + offset.
void BBMgr_QualcommMPF_21::SelectPartitionData() {
    const PartitionMap::Layout layout = LayoutGet();
    for (u32 b = 0; b < m_dev_blocks; ++b) {
        bool data = false;
        for (u32 j = 0; j < m_PartCount && !data; ++j) {
            if (!layout.Used(int(j))) continue;
            const u64 first = u64(m_PartStart[j]) + m_DataOffsetBlocks;
            data = b >= first && b < first + m_PartLength[j];
        }
        if (!data) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    }
    m_api_p->CommitBlockFlags();
}

void BBMgr_QualcommMPF_21::AllocateBlockMaps() {
    m_BlockMap.Allocate(*m_api_p, m_dev_blocks, BB_HERE, "Out of memory for the partition block maps");
}

// The mark positions: the default one (5 on 8-bit devices with 512-word
// pages, else 0) and "BB Mark position", which must lie before the table's
// end code.
void BBMgr_QualcommMPF_21::ReadMarkPosition() {
    RefuseOtherWidths(BB_HERE);
    m_DefaultMarkWord = (m_page_size == 512 && m_data_width == 8) ? 5 : 0;
    u32 position = m_DefaultMarkWord;
    m_api_p->SpecialFeatureGet("BB Mark position", &position);
    m_MarkWord = m_data_width == 8 ? position : MarkWordOf(position);
    if (m_MarkWord >= kMarkTableEntries - 1)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Invalid setting for \"BB Mark position\"");
}

// 64 codes, the erased code at both mark positions; built once.
void BBMgr_QualcommMPF_21::BuildMarkTable() {
    if (m_SpecialBBmark_p) return;
    m_SpecialBBmark_p = static_cast<u16*>(m_api_p->MemAlloc(2 * kMarkTableEntries));
    if (!m_SpecialBBmark_p) return;
    for (u32 k = 0; k + 1 < kMarkTableEntries; ++k) m_SpecialBBmark_p[k] = SpecialBBmarkCodes::IGNORE;
    m_SpecialBBmark_p[kMarkTableEntries - 1] = SpecialBBmarkCodes::END;
    const u16 erased = m_data_width == 8 ? u16(SpecialBBmarkCodes::LOW_BYTE_ERASED)
                                         : u16(SpecialBBmarkCodes::WORD_ERASED);
    m_SpecialBBmark_p[m_DefaultMarkWord] = erased;
    m_SpecialBBmark_p[m_MarkWord] = erased;
}

PartitionMap::Layout BBMgr_QualcommMPF_21::LayoutGet() const {
    return PartitionMap::Layout{m_PartStart, m_PartEnd, m_PartLength, m_PartSize, int(m_PartCount)};
}

void BBMgr_QualcommMPF_21::MapBlocks() {
    PartitionMap::MapOptions options;
    options.offsetBlocks = m_DataOffsetBlocks;
    MapPartitions(options, BB_HERE);
}

void BBMgr_QualcommMPF_21::MapPartitions(const PartitionMap::MapOptions& options, SourcePlace caller) {
    u32* const maps[MAX_SOCKETS] = {m_BlockMap[0], m_BlockMap[1], m_BlockMap[2], m_BlockMap[3]};
    u32* const partBad[MAX_SOCKETS] = {m_PartBadBlocks[0], m_PartBadBlocks[1], m_PartBadBlocks[2],
                                        m_PartBadBlocks[3]};
    PartitionMap::MapBlocks(*this, LayoutGet(), maps, m_dev_blocks, partBad,
                            "Not enough blocks in partition %d on DUT%d \n", caller, options);
}

bool BBMgr_QualcommMPF_21::BadBlocksReadNotify() {
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!stop) MapBlocks();
    return stop;
}

void BBMgr_QualcommMPF_21::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (int s = 0; s < MAX_SOCKETS; ++s)
        physical[s] = (m_BlockMap[s] && logical < m_dev_blocks) ? m_BlockMap[s][logical] : kNoBlock;
}

u32 BBMgr_QualcommMPF_21::NumBlocksProgGet() { return m_dev_blocks; }

bool BBMgr_QualcommMPF_21::HasSpecialBBmark() { return true; }

u16* BBMgr_QualcommMPF_21::GetSpecialBBmark() { return m_SpecialBBmark_p; }

bool BBMgr_QualcommMPF_21::IsPartitionUsed(u32 j) { return j < m_PartCount && m_PartStart[j] != PartitionMap::kUnused; }
