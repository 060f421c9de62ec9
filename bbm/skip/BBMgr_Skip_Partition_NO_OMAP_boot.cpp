#include "BBMgr_Skip_Partition_NO_OMAP_boot.h"

#include "ose.h"

BB_SCHEME(BBMgr_Skip_Partition_NO_OMAP_boot, "Skip with Partition style", 149, BBMgr_SkipMPF_No_OMAP)

BBMgr_SkipMPF_No_OMAP::~BBMgr_SkipMPF_No_OMAP() { dbgprintf("BBMgr_SkipMPF_No_OMAP: dtor\n"); }

void BBMgr_SkipMPF_No_OMAP::Initialize() {
    BadBlockMgr::Initialize();
    ReadPartitions(kPartitions, BB_HERE);
    RefuseBadLayout(BB_HERE);
    DeselectReserves(1);
    m_api_p->CommitBlockFlags();
    AllocateBlockMaps(BB_HERE);
}

void BBMgr_SkipMPF_No_OMAP::MapBlocks() { MapPartitionBlocks(BB_HERE); }
