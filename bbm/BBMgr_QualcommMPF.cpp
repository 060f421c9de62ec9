#include "BBMgr_QualcommMPF.h"

#include "ose.h"

namespace {

const char kFile[] = "..\\BBMgr_QualcommMPF";

const char* const _BBSchemeName = "Qualcomm Multiple Partition style";
const char* const _BBFileName = "..\\BBMgr_QualcommMPF.cpp";
const u32 _BBUniqueID = 26;
const BB_SCHEME_CTOR _fpBBSchemeCtr = BBMgr_QualcommMPF::Construct;
int _BBDummy = 0;

bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer) {
    return BadBlockMgr::AnswerSchemeQuery(question, answer, _BBSchemeName, _BBUniqueID, _BBFileName,
                                          _fpBBSchemeCtr);
}

}  // namespace

// Start-up registration (the ordered list in SchemeList.cpp calls it).
int BBRegister_BBMgr_QualcommMPF() {
    _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);
    return _BBDummy;
}

BBMgr_QualcommMPF::BBMgr_QualcommMPF(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlk, u32 blkBadMax, u32 mainWords,
                                     u32 spareWords, FlashProgAPI* api, u8 dataWidth, u32 dieAvailLo,
                                     u32 dieDataLo, u32 dieAvailHi, u32 dieDataHi, u32 wholeAvailSize,
                                     u32 markOffset)
    : BBMgr_Qualcomm(devBlocks, imgBlocks, pagesPerBlk, blkBadMax, mainWords, spareWords, api, dataWidth,
                     dieAvailLo, dieDataLo, dieAvailHi, dieDataHi, wholeAvailSize, markOffset),
      m_SpecialBBmark_p(nullptr),
      m_BlockMap{} {
    for (int j = 0; j < PartitionMap::kMaxPartitions; ++j) {
        m_PartStartName[j] = PartitionMap::StartName(j);
        m_PartEndName[j] = PartitionMap::EndName(j);
        m_PartLengthName[j] = PartitionMap::LengthName(j);
    }
}

BBMgr_QualcommMPF::~BBMgr_QualcommMPF() {
    dbgprintf("BBMgr_QualcommMPF: dtor\n");
    for (auto& map : m_BlockMap) {
        if (map) m_api_p->MemFree(map);
        map = nullptr;
    }
    if (m_SpecialBBmark_p) m_api_p->MemFree(m_SpecialBBmark_p);
    m_SpecialBBmark_p = nullptr;
}

BadBlockMgr* BBMgr_QualcommMPF::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_QualcommMPF>(params);
}

PartitionMap::Layout BBMgr_QualcommMPF::LayoutGet() const {
    return PartitionMap::Layout{m_PartStart, m_PartEnd, m_PartLength, m_PartSize, PartitionMap::kMaxPartitions};
}

void BBMgr_QualcommMPF::Initialize() {
    BadBlockMgr::Initialize();
    ReadPartitionSettings();
    DeselectGaps();
    for (auto& map : m_BlockMap) {
        if (!map) map = static_cast<u32*>(m_api_p->MemAlloc(m_dev_blocks * 4));
        if (!map) ErrorRaise(553, __LINE__, kFile, "Out of memory for the partition block maps");
    }
    BuildSpecialMarkTable();
}

void BBMgr_QualcommMPF::ReadPartitionSettings() {
    for (int j = 0; j < PartitionMap::kMaxPartitions; ++j) {
        SFValueGetPrivate(m_PartStartName[j], &m_PartStart[j], __LINE__, kFile);
        SFValueGetPrivate(m_PartEndName[j], &m_PartEnd[j], __LINE__, kFile);
        SFValueGetPrivate(m_PartLengthName[j], &m_PartLength[j], __LINE__, kFile);
        m_PartSize[j] = m_PartEnd[j] - m_PartStart[j] + 1;
        // An End equal to the block count passes here and stops the mapping.
        if (m_PartEnd[j] != PartitionMap::kUnused && m_PartEnd[j] > m_dev_blocks)
            ErrorRaise(553, __LINE__, kFile, "Partition End Address exceeds device size.");
    }
    if (const char* problem = PartitionMap::LayoutProblem(LayoutGet())) ErrorRaise(553, __LINE__, kFile, problem);
}

// Takes every image block outside the used partitions' data out of
// programming: the gap in front of each used partition (counted from the
// previous used partition's data end, or from block 0), and everything behind
// the last used partition's data. One commit per partition index.
void BBMgr_QualcommMPF::DeselectGaps() {
    const PartitionMap::Layout layout = LayoutGet();
    auto below = [](u64 top, u64 bottom) { return top > bottom ? u32(top - bottom) : 0u; };
    for (int j = PartitionMap::kMaxPartitions - 1; j >= 0; --j) {
        u32 gap = 0;
        u64 gapTop = 0;  // the gap blocks lie just below this block
        if (!layout.Used(j)) {
            if (j > 0 && layout.Used(j - 1) && !layout.AnyUsedAfter(j)) {
                gap = below(m_dev_blocks, layout.DataEnd(j - 1));
                gapTop = m_dev_blocks;
            }
        } else {
            if (j == PartitionMap::kMaxPartitions - 1)
                for (u64 b = m_dev_blocks; b > layout.DataEnd(j); --b) m_api_p->SetBlockFlag(1, u32(b - 1), 0);
            int previous = layout.PreviousUsed(j);
            gap = below(m_PartStart[j], previous >= 0 ? layout.DataEnd(previous) : 0);
            gapTop = m_PartStart[j];
        }
        m_PartGap[j] = gap;
        for (u32 k = 1; k <= gap; ++k) m_api_p->SetBlockFlag(1, u32(gapTop - k), 0);
        m_api_p->CommitBlockFlags();
    }
}

void BBMgr_QualcommMPF::BuildSpecialMarkTable() {
    if (m_SpecialBBmark_p) return;
    // One code per spare byte, the last one the end code.
    const u32 entries = m_spare_size * m_dev_word_size;
    if (entries >= 2) m_SpecialBBmark_p = static_cast<u16*>(m_api_p->MemAlloc(2 * entries));
    if (m_SpecialBBmark_p) {
        for (u32 k = 0; k + 1 < entries; ++k) m_SpecialBBmark_p[k] = SpecialBBmarkCodes::IGNORE;
        m_SpecialBBmark_p[entries - 1] = SpecialBBmarkCodes::END;
    }
    u32 markValid = 0, markOffset = 0, markMasks = 0;
    m_api_p->SpecialFeatureGet("Special BB Mark Valid", &markValid);
    m_api_p->SpecialFeatureGet("Bad Block Marker Offset", &markOffset);
    m_api_p->SpecialFeatureGet("Bad Block Mark Masks", &markMasks);
    if (!m_SpecialBBmark_p) return;

    u16* codes = m_SpecialBBmark_p;
    const u32 lastCode = entries - 1;  // index of the end code
    // The offset names a spare position; it must lie before the end code.
    if (markValid && markOffset >= lastCode)
        ErrorRaise(553, __LINE__, kFile, "Invalid setting for \"Bad Block Marker Offset\"");
    auto set = [&](u32 index, u16 code) {
        if (index < lastCode) codes[index] = code;
    };
    if (m_data_width == 8) {
        set(0, SpecialBBmarkCodes::LOW_BYTE_ERASED);
        if (m_page_size == 512) set(5, SpecialBBmarkCodes::LOW_BYTE_ERASED);
        if (markValid) set(markOffset, SpecialBBmarkCodes::LOW_BYTE_ERASED);
    } else if (m_data_width == 16) {
        set(0, SpecialBBmarkCodes::WORD_ERASED);
        if (m_page_size == 256) set(5, SpecialBBmarkCodes::WORD_ERASED);
        if (markValid) {
            set(markOffset, SpecialBBmarkCodes::WORD_ERASED);
            u16 masked = markMasks == 1   ? u16(SpecialBBmarkCodes::LOW_BYTE_ERASED)
                         : markMasks == 2 ? u16(SpecialBBmarkCodes::HIGH_BYTE_ERASED)
                                          : u16(0);
            if (masked) {
                set(markOffset, masked);
                set(0, masked);
                if (m_page_size == 256) set(5, masked);
            }
        }
    } else {
        ErrorRaise(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
    }
}

bool BBMgr_QualcommMPF::BadBlocksReadNotify() {
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!stop) MapBlocks();
    return stop;
}

void BBMgr_QualcommMPF::MapBlocks() {
    u32* const partBad[MAX_SOCKETS] = {m_PartBadBlocks[0], m_PartBadBlocks[1], m_PartBadBlocks[2],
                                        m_PartBadBlocks[3]};
    PartitionMap::MapBlocks(*this, LayoutGet(), m_BlockMap, m_dev_blocks, partBad,
                            "Not enough blocks in partition %d on SKT %d \n", kFile);
}

void BBMgr_QualcommMPF::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (int s = 0; s < MAX_SOCKETS; ++s)
        physical[s] = (m_BlockMap[s] && logical < m_dev_blocks) ? m_BlockMap[s][logical] : PartitionMap::kUnused;
}

u32 BBMgr_QualcommMPF::NumBlocksProgGet() { return m_dev_blocks; }

bool BBMgr_QualcommMPF::HasSpecialBBmark() { return true; }

u16* BBMgr_QualcommMPF::GetSpecialBBmark() { return m_SpecialBBmark_p; }

bool BBMgr_QualcommMPF::IsPartitionUsed(u32 j) { return m_PartStart[j] != PartitionMap::kUnused; }
