#include "BBMgr_GenericMPF.h"

#include "ose.h"

namespace {

const char kFile[] = "..\\BBMgr_GenericMPF";
// Missing settings and mapping assertions name the class's header.
const char kHeaderFile[] = "..\\BBMgr_GenericMPF.h";

const char* const _BBSchemeName = "Generic Multiple Partition";
const char* const _BBFileName = "..\\BBMgr_GenericMPF.cpp";
const u32 _BBUniqueID = 116;
const BB_SCHEME_CTOR _fpBBSchemeCtr = BBMgr_GenericMPF::Construct;
int _BBDummy = 0;

bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer) {
    return BadBlockMgr::AnswerSchemeQuery(question, answer, _BBSchemeName, _BBUniqueID, _BBFileName,
                                          _fpBBSchemeCtr);
}

// Table entries (18 bytes); seven codes are written, the end code last.
constexpr u32 kMarkTableEntries = 9;

}  // namespace

// Start-up registration (the ordered list in SchemeList.cpp calls it).
int BBRegister_BBMgr_GenericMPF() {
    _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);
    return _BBDummy;
}

BBMgr_GenericMPF::BBMgr_GenericMPF(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlk, u32 blkBadMax, u32 mainWords,
                                   u32 spareWords, FlashProgAPI* api, u8 dataWidth, u32 dieAvailLo, u32 dieDataLo,
                                   u32 dieAvailHi, u32 dieDataHi, u32 wholeAvailSize, u32 markOffset)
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

BBMgr_GenericMPF::~BBMgr_GenericMPF() {
    dbgprintf("BBMgr_GenericMPF: dtor\n");
    for (auto& map : m_BlockMap) {
        if (map) m_api_p->MemFree(map);
        map = nullptr;
    }
    if (m_SpecialBBmark_p) m_api_p->MemFree(m_SpecialBBmark_p);
    m_SpecialBBmark_p = nullptr;
}

BadBlockMgr* BBMgr_GenericMPF::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_GenericMPF>(params);
}

PartitionMap::Layout BBMgr_GenericMPF::LayoutGet() const {
    return PartitionMap::Layout{m_PartStart, m_PartEnd, m_PartLength, m_PartSize, PartitionMap::kMaxPartitions};
}

void BBMgr_GenericMPF::Initialize() {
    BadBlockMgr::Initialize();
    ReadPartitionSettings();
    SelectPartitionData();
    for (auto& map : m_BlockMap) {
        if (!map) map = static_cast<u32*>(m_api_p->MemAlloc(m_dev_blocks * 4));
        if (!map) ErrorRaise(553, __LINE__, kFile, "Out of memory for the partition block maps");
    }
    if (!m_SpecialBBmark_p) {
        m_SpecialBBmark_p = static_cast<u16*>(m_api_p->MemAlloc(kMarkTableEntries * 2));
        if (m_SpecialBBmark_p) {
            u16 first;
            if (m_data_width == 8)
                first = SpecialBBmarkCodes::LOW_BYTE_ERASED;
            else if (m_data_width == 16)
                first = SpecialBBmarkCodes::WORD_ERASED;
            else
                ErrorRaise(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
            const u16 codes[kMarkTableEntries] = {first, 0, 0, 0, 0, first, SpecialBBmarkCodes::END, 0, 0};
            for (u32 k = 0; k < kMarkTableEntries; ++k) m_SpecialBBmark_p[k] = codes[k];
        }
    }
}

void BBMgr_GenericMPF::ReadPartitionSettings() {
    for (int j = 0; j < PartitionMap::kMaxPartitions; ++j) {
        SFValueGetPrivate(m_PartStartName[j], &m_PartStart[j], __LINE__, kHeaderFile);
        SFValueGetPrivate(m_PartEndName[j], &m_PartEnd[j], __LINE__, kHeaderFile);
        SFValueGetPrivate(m_PartLengthName[j], &m_PartLength[j], __LINE__, kHeaderFile);
        m_PartSize[j] = m_PartEnd[j] - m_PartStart[j] + 1;
        if (m_PartEnd[j] != PartitionMap::kUnused && m_PartEnd[j] > m_dev_blocks)
            ErrorRaise(553, __LINE__, kFile, "Partition End Address exceeds device size.");
    }
    // Every used partition is checked before any selection flag changes.
    for (int j = 0; j < PartitionMap::kMaxPartitions; ++j) {
        if (!IsPartitionUsed(j)) continue;
        if (s32(m_PartStart[j]) < 0 || m_PartStart[j] > m_dev_blocks)
            ErrorRaise(553, __LINE__, kFile, "Partition Start Address is invalid value.");
        u32 dataEnd = m_PartStart[j] + m_PartLength[j];
        if (s32(dataEnd) < 0 || dataEnd > m_dev_blocks)
            ErrorRaise(553, __LINE__, kFile, "Partition Length is invalid value.");
    }
    if (const char* problem = PartitionMap::LayoutProblem(LayoutGet())) ErrorRaise(553, __LINE__, kFile, problem);
}

void BBMgr_GenericMPF::SelectPartitionData() {
    for (u32 b = 0; b < m_dev_blocks; ++b) m_api_p->SetBlockFlag(1, b, 0);
    for (int j = 0; j < PartitionMap::kMaxPartitions; ++j) {
        if (!IsPartitionUsed(j)) continue;
        const u32 dataEnd = m_PartStart[j] + m_PartLength[j];
        for (u32 b = m_PartStart[j]; b < dataEnd; ++b) m_api_p->SetBlockFlag(1, b, 1);
    }
}

bool BBMgr_GenericMPF::BadBlocksReadNotify() {
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!stop) MapBlocks();
    return stop;
}

void BBMgr_GenericMPF::MapBlocks() {
    u32* const partBad[MAX_SOCKETS] = {m_PartBadBlocks[0], m_PartBadBlocks[1], m_PartBadBlocks[2],
                                        m_PartBadBlocks[3]};
    PartitionMap::MapBlocks(*this, LayoutGet(), m_BlockMap, m_dev_blocks, partBad,
                            "Not enough blocks in partition %d on DUT%d \n", kHeaderFile);
}

void BBMgr_GenericMPF::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (int s = 0; s < MAX_SOCKETS; ++s)
        physical[s] = (m_BlockMap[s] && logical < m_dev_blocks) ? m_BlockMap[s][logical] : PartitionMap::kUnused;
}

u32 BBMgr_GenericMPF::NumBlocksProgGet() { return m_dev_blocks; }

bool BBMgr_GenericMPF::HasSpecialBBmark() { return m_page_size <= 512; }

u16* BBMgr_GenericMPF::GetSpecialBBmark() { return m_SpecialBBmark_p; }

bool BBMgr_GenericMPF::IsPartitionUsed(u32 j) { return m_PartStart[j] != PartitionMap::kUnused; }
