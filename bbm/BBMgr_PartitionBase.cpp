#include "BBMgr_PartitionBase.h"

#include <cstdio>

#include "ModuleNames.h"

BBMgr_PartitionBase::BBMgr_PartitionBase(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BBMgr_Qualcomm(params, markOffset),
      m_SpecialBBmark_p(nullptr) {
    for (int j = 0; j < PartitionMap::kMaxPartitions; ++j) {
        m_PartStartName[j] = PartitionMap::StartName(j);
        m_PartEndName[j] = PartitionMap::EndName(j);
        m_PartLengthName[j] = PartitionMap::LengthName(j);
    }
}

// The mark-code table stays a plain host pointer: a null answer for it
// leaves the scheme without a table, which is no error.
BBMgr_PartitionBase::~BBMgr_PartitionBase() {
    m_BlockMap.Release();  // the maps go back first, as they always did
    if (m_SpecialBBmark_p) m_api_p->MemFree(m_SpecialBBmark_p);
    m_SpecialBBmark_p = nullptr;
}

PartitionMap::Layout BBMgr_PartitionBase::LayoutGet() const {
    return PartitionMap::Layout{m_PartStart, m_PartEnd, m_PartLength, m_PartSize, PartitionMap::kMaxPartitions};
}

void BBMgr_PartitionBase::ReadPartitionSettings(SourcePlace missing, SourcePlace caller, const char* prefix) {
    char name[48];
    auto read = [&](const char* fixedName, int j, const char* kind, u32* value) {
        if (prefix) std::snprintf(name, sizeof name, "%s Partition %d %s", prefix, j + 1, kind);
        SFValueGetPrivate(prefix ? name : fixedName, value, missing.line, missing.file);
    };
    for (int j = 0; j < PartitionMap::kMaxPartitions; ++j) {
        read(m_PartStartName[j], j, "Start", &m_PartStart[j]);
        read(m_PartEndName[j], j, "End", &m_PartEnd[j]);
        read(m_PartLengthName[j], j, "Length", &m_PartLength[j]);
        m_PartSize[j] = m_PartEnd[j] - m_PartStart[j] + 1;
        // An End equal to the block count passes here and stops the mapping.
        if (m_PartEnd[j] != PartitionMap::kUnused && m_PartEnd[j] > m_dev_blocks)
            ErrorRaise(ERR_SETTINGS, caller.line, caller.file, "Partition End Address exceeds device size.");
    }
}

void BBMgr_PartitionBase::RefuseWrappingLayout(SourcePlace caller, PartitionMap::Order order) {
    if (const char* problem = PartitionMap::LayoutProblem(LayoutGet(), order))
        ErrorRaise(ERR_SETTINGS, caller.line, caller.file, problem);
}

void BBMgr_PartitionBase::AllocateBlockMaps(SourcePlace caller) {
    m_BlockMap.Allocate(*m_api_p, m_dev_blocks, caller, "Out of memory for the partition block maps");
}

void BBMgr_PartitionBase::MapPartitionBlocks(const char* shortageFormat, SourcePlace caller) {
    MapLayout(LayoutGet(), shortageFormat, caller);
}

void BBMgr_PartitionBase::MapLayout(const PartitionMap::Layout& layout, const char* shortageFormat,
                                    SourcePlace caller) {
    u32* const maps[MAX_SOCKETS] = {m_BlockMap[0], m_BlockMap[1], m_BlockMap[2], m_BlockMap[3]};
    u32* const partBad[MAX_SOCKETS] = {m_PartBadBlocks[0], m_PartBadBlocks[1], m_PartBadBlocks[2],
                                        m_PartBadBlocks[3]};
    PartitionMap::MapBlocks(*this, layout, maps, m_dev_blocks, partBad, shortageFormat, caller);
}

u16 BBMgr_PartitionBase::ErasedMarkCode(SourcePlace caller) {
    RefuseOtherWidths(caller);
    return m_data_width == 8 ? SpecialBBmarkCodes::LOW_BYTE_ERASED : SpecialBBmarkCodes::WORD_ERASED;
}

void BBMgr_PartitionBase::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (int s = 0; s < MAX_SOCKETS; ++s)
        physical[s] = (m_BlockMap[s] && logical < m_dev_blocks) ? m_BlockMap[s][logical] : kNoBlock;
}

u32 BBMgr_PartitionBase::NumBlocksProgGet() { return m_dev_blocks; }

u16* BBMgr_PartitionBase::GetSpecialBBmark() { return m_SpecialBBmark_p; }

bool BBMgr_PartitionBase::IsPartitionUsed(u32 j) { return m_PartStart[j] != PartitionMap::kUnused; }

void BBMgr_PartitionBase::InitializePartitions(const char* prefix, bool deselectTail, bool commit,
                                               SourcePlace caller, PartitionMap::Order order) {
    BadBlockMgr::Initialize();
    ReadPartitionSettings(caller, caller, prefix);
    RefuseWrappingLayout(caller, order);
    DeselectGaps(deselectTail, commit);
    AllocateBlockMaps(caller);
}

// Takes every image block outside the used partitions' data out of
// programming: the gap in front of each used partition (counted from the
// previous used partition's data end, or from block 0), and, with
// `deselectTail`, everything behind partition 16's data. Partition by
// partition from the last, with a commit after each when `commit`.
void BBMgr_PartitionBase::DeselectGaps(bool deselectTail, bool commit) {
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
            if (deselectTail && j == PartitionMap::kMaxPartitions - 1)
                for (u64 b = m_dev_blocks; b > layout.DataEnd(j); --b)
                    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, u32(b - 1), 0);
            int previous = layout.PreviousUsed(j);
            gap = below(m_PartStart[j], previous >= 0 ? layout.DataEnd(previous) : 0);
            gapTop = m_PartStart[j];
        }
        m_PartGap[j] = gap;
        // Only blocks the device has are taken out. A partition that starts
        // beyond the device (its End left all ones passes the End check; the
        // mapping refuses it at power-up) must not walk billions of block
        // numbers through the host first.
        u64 first = gapTop > m_dev_blocks ? gapTop - m_dev_blocks + 1 : 1;
        for (u64 k = first; k <= gap; ++k) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, u32(gapTop - k), 0);
        if (commit) m_api_p->CommitBlockFlags();
    }
}

u16* BBMgr_PartitionBase::AllocateMarkTable(u32 entries) {
    if (entries < 2) return nullptr;
    u16* codes = static_cast<u16*>(m_api_p->MemAlloc(2 * entries));
    if (!codes) return nullptr;
    for (u32 k = 0; k + 1 < entries; ++k) codes[k] = SpecialBBmarkCodes::IGNORE;
    codes[entries - 1] = SpecialBBmarkCodes::END;
    return codes;
}

void BBMgr_PartitionBase::BuildBaseMarkTable(u32 entries, SourcePlace caller) {
    if (m_SpecialBBmark_p) return;
    m_SpecialBBmark_p = AllocateMarkTable(entries);
    u32 markValid = 0, markOffset = 0, markMasks = 0;
    m_api_p->SpecialFeatureGet("Special BB Mark Valid", &markValid);
    m_api_p->SpecialFeatureGet("Bad Block Marker Offset", &markOffset);
    m_api_p->SpecialFeatureGet("Bad Block Mark Masks", &markMasks);
    if (!m_SpecialBBmark_p) return;

    u16* codes = m_SpecialBBmark_p;
    const u32 lastCode = entries - 1;  // index of the end code
    // The offset names a spare position; it must lie before the end code.
    if (markValid && markOffset >= lastCode)
        ErrorRaise(ERR_SETTINGS, caller.line, caller.file, "Invalid setting for \"Bad Block Marker Offset\"");
    auto set = [&](u32 index, u16 code) {
        if (index < lastCode) codes[index] = code;
    };
    const u16 erased = ErasedMarkCode(caller);
    // A 512-byte main area has its second mark position in word 5.
    const bool smallPage = m_main_bytes == 512;
    set(0, erased);
    if (smallPage) set(5, erased);
    if (!markValid) return;
    set(markOffset, erased);
    // 16-bit devices may check just one byte of every mark word.
    if (m_data_width == 16 && (markMasks == 1 || markMasks == 2)) {
        const u16 masked = markMasks == 1 ? u16(SpecialBBmarkCodes::LOW_BYTE_ERASED)
                                          : u16(SpecialBBmarkCodes::HIGH_BYTE_ERASED);
        set(markOffset, masked);
        set(0, masked);
        if (smallPage) set(5, masked);
    }
}

void BBMgr_PartitionBase::BuildFixedMarkTable(const FixedMarkTable& table, SourcePlace caller) {
    if (m_SpecialBBmark_p) return;
    ErasedMarkCode(caller);  // refuses a width of neither 8 nor 16 bits
    const u16* codes = m_data_width == 8 ? table.codes8 : table.codes16;
    const u32 count = m_data_width == 8 ? table.count8 : table.count16;
    m_SpecialBBmark_p = static_cast<u16*>(m_api_p->MemAlloc(2 * count));
    if (!m_SpecialBBmark_p) return;
    for (u32 k = 0; k < count; ++k) m_SpecialBBmark_p[k] = codes[k];
}

bool BBMgr_PartitionBase::BadBlocksReadNotify() {
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!stop) MapBlocks();
    return stop;
}

bool BBMgr_PartitionBase::HasSpecialBBmark() { return true; }

