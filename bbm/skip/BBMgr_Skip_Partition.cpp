#include "BBMgr_Skip_Partition.h"

#include "ose.h"

BB_SCHEME(BBMgr_Skip_Partition, "Skip with Partition style", 66, BBMgr_SkipMPF)

BBMgr_SkipMPF::~BBMgr_SkipMPF() { dbgprintf("BBMgr_SkipMPF: dtor\n"); }

void BBMgr_SkipMPF::Initialize() {
    BadBlockMgr::Initialize();
    ReadPartitions(kMaxPartitions, BB_HERE);
    RefuseBadLayout(BB_HERE);
    // Its settings are refused here too, before any block flag changes.
    BuildMarkCodes(BB_HERE);
    DeselectReserves(0);
    DeselectOutsidePartitions();
    m_api_p->CommitBlockFlags();
    AllocateBlockMaps(BB_HERE);
}

bool BBMgr_SkipMPF::HasSpecialBBmark() { return true; }

void BBMgr_SkipMPF::MapBlocks() { MapPartitionBlocks(BB_HERE); }

bool BBMgr_SkipMPF::IsPartitionUsed(u32 j) { return j < kMaxPartitions && m_PartStart[j] != PartitionMap::kUnused; }
