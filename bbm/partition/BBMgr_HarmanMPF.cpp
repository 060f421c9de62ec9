#include "BBMgr_HarmanMPF.h"

#include "ose.h"

BB_SCHEME(BBMgr_HarmanMPF, "Harman Multiple Partition style", 190, BBMgr_HarmanMPF)

BBMgr_HarmanMPF::~BBMgr_HarmanMPF() { dbgprintf("BBMgr_HarmanMPF: dtor\n"); }

void BBMgr_HarmanMPF::Initialize() {
    InitializePartitions(nullptr, true, true, BB_HERE);
    BuildBaseMarkTable(64, BB_HERE);
}

void BBMgr_HarmanMPF::MapBlocks() { MapPartitionBlocks("Not enough blocks in partition %d on DUT%d \n", BB_HERE); }
