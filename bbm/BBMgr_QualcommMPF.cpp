#include "BBMgr_QualcommMPF.h"

#include "ModuleNames.h"

#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_QualcommMPF, "Qualcomm Multiple Partition style", 26, BBMgr_QualcommMPF)

BBMgr_QualcommMPF::~BBMgr_QualcommMPF() { dbgprintf("BBMgr_QualcommMPF: dtor\n"); }

void BBMgr_QualcommMPF::Initialize() {
    BadBlockMgr::Initialize();
    ReadPartitionSettings(BB_HERE, BB_HERE);
    RefuseWrappingLayout(BB_HERE);
    DeselectGaps();
    AllocateBlockMaps(BB_HERE);
    BuildSpecialMarkTable();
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
                for (u64 b = m_dev_blocks; b > layout.DataEnd(j); --b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, u32(b - 1), 0);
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
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Invalid setting for \"Bad Block Marker Offset\"");
    auto set = [&](u32 index, u16 code) {
        if (index < lastCode) codes[index] = code;
    };
    const u16 erased = ErasedMarkCode(BB_HERE);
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

bool BBMgr_QualcommMPF::BadBlocksReadNotify() {
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!stop) MapBlocks();
    return stop;
}

void BBMgr_QualcommMPF::MapBlocks() { MapPartitionBlocks("Not enough blocks in partition %d on SKT %d \n", BB_HERE); }

bool BBMgr_QualcommMPF::HasSpecialBBmark() { return true; }
