#include "BBMgr_Skip_Partition_OMAP_boot.h"

#include "ose.h"

BB_SCHEME(BBMgr_Skip_Partition_OMAP_boot, "Skip with Partition style", 120, BBMgr_SkipMPF_OMAP)

BBMgr_SkipMPF_OMAP::~BBMgr_SkipMPF_OMAP() { dbgprintf("BBMgr_SkipMPF_OMAP: dtor\n"); }

void BBMgr_SkipMPF_OMAP::Initialize() {
    BadBlockMgr::Initialize();
    ReadPartitions(kPartitions, BB_HERE);
    // Partition 1 is the boot partition the copies go to.
    if (m_PartCount == 0) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "SMP Partition Number must be at least 1");
    m_PartLength[0] = m_PartSize[0] - 1;
    RefuseBadLayout(BB_HERE);
    u8* buffer = Block0Buffer();

    for (u32 b = m_PartStart[0]; b < m_PartEnd[0]; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 1);
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_PartEnd[0], 0);
    DeselectReserves(1);
    m_api_p->CommitBlockFlags();
    AllocateBlockMaps(BB_HERE);
    ReadBlock0(buffer);
}

u8* BBMgr_SkipMPF_OMAP::Block0Buffer() {
    void* workSpace = nullptr;
    const u32 size = m_api_p->WorkSpaceGet(&workSpace);
    if (!workSpace || size < Block0Bytes())
        ErrorRaisef(ERR_SETTINGS, __LINE__, kFile, "Work space of %u bytes cannot hold image block 0 (%u bytes)",
                    unsigned(size), unsigned(Block0Bytes()));
    return static_cast<u8*>(workSpace);
}

void BBMgr_SkipMPF_OMAP::ReadBlock0(u8* buffer) {
    u8* data = buffer;
    if (m_api_p->ImageDataRead(0, &data, Block0Bytes()) < Block0Bytes() || !data)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "The image is shorter than block 0 that the boot partition copies");
    m_Block0Image_p = data;
}

void BBMgr_SkipMPF_OMAP::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                     ImagePageInfo& window) {
    if (!m_Block0Image_p || block > m_PartEnd[0] || page >= m_pages_per_blk) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = m_Block0Image_p + page * m_page_bytes;
}

void BBMgr_SkipMPF_OMAP::MapBlocks() { MapPartitionBlocks(BB_HERE); }
