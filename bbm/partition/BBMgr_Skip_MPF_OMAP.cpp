#include "BBMgr_Skip_MPF_OMAP.h"

#include "ose.h"

BB_SCHEME(BBMgr_Skip_MPF_OMAP, "Qualcomm Multiple Partition style", 217, BBMgr_Skip_MPF_OMAP)

BBMgr_Skip_MPF_OMAP::~BBMgr_Skip_MPF_OMAP() { dbgprintf("BBMgr_Skip_MPF_OMAP: dtor\n"); }

void BBMgr_Skip_MPF_OMAP::Initialize() {
    InitializePartitions(nullptr, true, true, BB_HERE);
    // Other main-area sizes get one code per spare byte, as scheme 26 does.
    u32 entries = m_spare_size * m_dev_word_size;
    if (m_main_bytes == 512) entries = 16;
    if (m_main_bytes == 2048) entries = 64;
    if (m_main_bytes == 4096) entries = 224;
    BuildBaseMarkTable(entries, BB_HERE);
}

void BBMgr_Skip_MPF_OMAP::MapBlocks() { MapPartitionBlocks("Not enough blocks in partition %d on SKT %d \n", BB_HERE); }
