#include "BBMgr_Skip_Partition.h"

#include "ose.h"

BB_SCHEME(BBMgr_Skip_Partition, "Skip with Partition style", 66, BBMgr_SkipMPF)

BBMgr_SkipMPF::~BBMgr_SkipMPF() { dbgprintf("BBMgr_SkipMPF: dtor\n"); }

void BBMgr_SkipMPF::Initialize() {
    BadBlockMgr::Initialize();
    InitializeMarkedPartitions(BB_HERE);
}

bool BBMgr_SkipMPF::HasSpecialBBmark() { return true; }

void BBMgr_SkipMPF::MapBlocks() { MapPartitionBlocks(BB_HERE); }
