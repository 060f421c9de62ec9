#include "BBMgr_TI_XL_FFX3.h"

#include <cstdio>
#include <cstring>

#include "FFX3BlockMapPage.h"
#include "FfxTopScanMap.h"
#include "ose.h"

BB_SCHEME(BBMgr_TI_XL_FFX3, "TI X-Loader and FFX3.0", 141, BBMgr_TI_XL_FFX3)

namespace {

constexpr u32 kDefaultImg1Start = 0;
constexpr u32 kDefaultImg2Start = 53;
constexpr u32 kDefaultFSStart = 165;
constexpr u32 kDefaultImg1Size = 52;
constexpr u32 kDefaultImg2Size = 56;
// The partition's reserved area as its header gives it: 3 blocks per 128.
constexpr u32 kPartitionReservedPer128 = 3;

}  // namespace

BBMgr_TI_XL_FFX3::~BBMgr_TI_XL_FFX3() { dbgprintf("BBMgr_TI_XL_FFX3: dtor\n"); }

void BBMgr_TI_XL_FFX3::Initialize() {
    BadBlockMgr::Initialize();
    ReadSettings();
    EventLogPostf("1st ptn, start at blk #%d, total #%d blks\n", int(m_Img1Start), int(m_Img1Size));
    EventLogPostf("2nd ptn, start at blk #%d, total #%d blks\n", int(m_Img2Start), int(m_Img2Size));
    EventLogPostf("FFX ptn, start at blk #%d\n", int(m_FSStart));
    CheckAreas();
    // The reserved area is as large as the bad-block limit the host set.
    SizeAreas(m_blk_bad_max, BB_HERE);
    if (m_BMPIndex < m_FSStart)
        ErrorRaisef(ERR_LAYOUT, __LINE__, kFile, "Image of %u blks ends before the FS partition's header blocks",
                    m_img_blocks);

    AllocBootMaps();
    for (u32& listed : m_bb_listed) listed = 0;
    AllocHeaderBuffers();
    DeselectPadding();
    SelectHeaderBlocks();
}

void BBMgr_TI_XL_FFX3::ReadSettings() {
    auto read = [&](const char* name, u32& field, u32 fallback) {
        field = fallback;
        u32 value = 0;
        if (m_api_p->SpecialFeatureGet(name, &value)) field = value;
    };
    read("TI Parition: 1st Image Start Block", m_Img1Start, kDefaultImg1Start);
    read("TI Partition: 2nd Image Start Block", m_Img2Start, kDefaultImg2Start);
    read("TI Partition: FS Image Start Block", m_FSStart, kDefaultFSStart);
    read("TI Partition: 1st Image Code Size (blocks)", m_Img1Size, kDefaultImg1Size);
    read("TI Partition: 2nd Image Code Size (blocks)", m_Img2Size, kDefaultImg2Size);
}

// The areas in order, each image within the space to the next start (so its
// padding is never negative), and a partition that holds the reserved area.
void BBMgr_TI_XL_FFX3::CheckAreas() {
    if (!(m_Img1Start < m_Img2Start && m_Img2Start < m_FSStart))
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Image 1 followed by 2 then File System");
    if (m_Img1Size > m_Img2Start - m_Img1Start)
        ErrorRaisef(ERR_SETTINGS, __LINE__, kFile, "Image 1 of %u blks does not fit the %u blks before Image 2",
                    m_Img1Size, m_Img2Start - m_Img1Start);
    if (m_Img2Size > m_FSStart - m_Img2Start)
        ErrorRaisef(ERR_SETTINGS, __LINE__, kFile, "Image 2 of %u blks does not fit the %u blks before File System",
                    m_Img2Size, m_FSStart - m_Img2Start);
    m_Img1Pad = m_Img2Start - m_Img1Start - m_Img1Size;
    m_Img2Pad = m_FSStart - m_Img2Start - m_Img2Size;
    if (m_FSStart >= m_dev_blocks || m_blk_bad_max >= m_dev_blocks - m_FSStart)
        ErrorRaisef(ERR_SETTINGS, __LINE__, kFile, "File System from blk %u cannot hold a RBA area of %u blks",
                    m_FSStart, m_blk_bad_max);
}

void BBMgr_TI_XL_FFX3::AllocBootMaps() {
    m_BootMap.Allocate(*m_api_p, m_dev_blocks, BB_HERE, "Malloc is not successful.");
    for (int s = 0; s < MAX_SOCKETS; ++s) std::memset(m_BootMap[s], 0, m_dev_blocks * sizeof(u32));
}

void BBMgr_TI_XL_FFX3::DeselectPadding() {
    for (u32 b = m_Img1Start + m_Img1Size; b < m_Img2Start; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    for (u32 b = m_Img2Start + m_Img2Size; b < m_FSStart; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
}

bool BBMgr_TI_XL_FFX3::HasSpecialBBmark() { return BadBlockMgr::HasSpecialBBmark(); }

u16* BBMgr_TI_XL_FFX3::GetSpecialBBmark() { return BadBlockMgr::GetSpecialBBmark(); }

void BBMgr_TI_XL_FFX3::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                   ImagePageInfo& window) {
    if (IsHeaderBlock(block) && page == 0) HeaderCopy(block, BB_HERE);
    BBMgrDatalight_v3::PageDataGet(block, page, mode, data, window);
}

bool BBMgr_TI_XL_FFX3::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    MapBlocks();
    if (!FailCrowdedSockets()) return true;
    return BMPBufferGenerate();
}

// The programmed blocks before image 1 that bad blocks push onto a device
// block a programmed block of the boot areas also takes.
u32 BBMgr_TI_XL_FFX3::PushedOntoBootBlocks(int s) {
    u32 pushed = 0;
    for (u32 k = 0; k < m_Img1Start; ++k) {
        const u32 device = m_BootMap[s][k];
        if (device < m_Img1Start || device == kNoBlock || !m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, k)) continue;
        for (u32 j = m_Img1Start; j < m_FSStart; ++j)
            if (m_BootMap[s][j] == device && m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, j)) {
                ++pushed;
                break;
            }
    }
    return pushed;
}

// Bad blocks below image 1 may push programmed blocks before it onto image
// 1's own; each image's bad blocks must fit its padding.
bool BBMgr_TI_XL_FFX3::FailCrowdedSockets() {
    bool socketLeft = true;
    char line[128];
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        const u32 dut = SocketNumChange(u32(s) + 1);
        const u32 before = PushedOntoBootBlocks(s);
        const u32 count1 = ListedInRange(s, 0, m_Img2Start - 1);
        const u32 count2 = ListedInRange(s, m_Img2Start, m_FSStart - 1);
        if (before)
            std::snprintf(line, sizeof line, "Bad blocks before Image 1 push %u blocks into Image 1 on DUT%u \n",
                          before, dut);
        else if (m_Img1Pad < count1)
            std::snprintf(line, sizeof line,
                          "There are too many bad blocks in Image 1 on the device need:%u blocks of padding on DUT%u \n",
                          count1, dut);
        else if (m_Img2Pad < count2)
            std::snprintf(line, sizeof line,
                          "There are too many bad blocks in Image 2 on the device need:%u blocks of padding on DUT%u \n",
                          count2, dut);
        else
            continue;
        if (!FailSocket(s, line)) socketLeft = false;
    }
    return socketLeft;
}

u32 BBMgr_TI_XL_FFX3::MapRun(int socket, u32 first, u32 end, u32 device) {
    for (u32 logical = first; logical < end; ++logical) {
        while (device < m_dev_blocks && ListedInRange(socket, device, device)) ++device;
        m_BootMap[socket][logical] = device < m_dev_blocks ? device : kNoBlock;
        if (device < m_dev_blocks) ++device;
    }
    return device;
}

// Padding blocks map to block 0: they are never programmed.
void BBMgr_TI_XL_FFX3::MapBlocks() {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        u32* map = m_BootMap[s];
        MapRun(s, 0, m_Img1Start, 0);
        MapRun(s, m_Img1Start, m_Img1Start + m_Img1Size, m_Img1Start);
        for (u32 b = m_Img1Start + m_Img1Size; b < m_Img2Start; ++b) map[b] = 0;
        MapRun(s, m_Img2Start, m_Img2Start + m_Img2Size, m_Img2Start);
        for (u32 b = m_Img2Start + m_Img2Size; b < m_FSStart; ++b) map[b] = 0;
    }
}

void BBMgr_TI_XL_FFX3::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    if (logical >= m_FSStart) {
        BBMgrDatalight_v3::BlockNumTranslate(logical, physical);
        return;
    }
    for (u32 s = 0; s < MAX_SOCKETS; ++s) physical[s] = m_BootMap[s] ? m_BootMap[s][logical] : kNoBlock;
}

u32 BBMgr_TI_XL_FFX3::BlockMapGenerate(int socket, u32* map, bool fromTop) {
    (void)fromTop;
    const FfxTopScanMap::Layout layout = {m_LastDevBlock, m_dev_blocks - m_RBASize,
                                          FFX3BlockMapPage::MapEntries(m_main_bytes), m_FSStart, true};
    BBMgrDatalight_v3::MapFault fault;
    const u32 top = FfxTopScanMap::Build(layout, m_bb_table[socket], m_bb_listed[socket], map, fault);
    m_MapFault[socket] = fault;
    return top;
}

// The partition's own counts. The block size field is the low 16 bits of
// main words x pages with bit 15 its parity bit; below 32 KB the page writer
// keeps a size as it is, so only the 15 bits under the parity bit are given.
FFX3BlockMapPage::Fields BBMgr_TI_XL_FFX3::HeaderFields() const {
    const u32 partition = m_dev_blocks - m_FSStart;
    const u32 reserved = kPartitionReservedPer128 * partition / 128;
    const u32 blockWords = (m_page_size * m_pages_per_blk) & 0x7FFF;
    return {partition - reserved, reserved, blockWords, m_main_bytes, m_spare_bytes, m_dev_word_size};
}
