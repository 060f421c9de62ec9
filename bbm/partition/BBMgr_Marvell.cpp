#include "BBMgr_Marvell.h"

#include "ose.h"

BB_SCHEME(BBMgr_Marvell, "Marvell File System", 105, BBMgr_Marvell)

namespace {

// Mark positions in spare words 0 and 5, then the end code.
const u16 kCodes8[] = {3, 0, 0, 0, 0, 3, 15};
const u16 kCodes16[] = {1, 0, 0, 0, 0, 1, 15};

}  // namespace

BBMgr_Marvell::~BBMgr_Marvell() { dbgprintf("BBMgr_Marvell: dtor\n"); }

void BBMgr_Marvell::Initialize() {
    // The flags are set but never committed; the host decides what that means.
    InitializePartitions(nullptr, false, false, BB_HERE);
    BuildFixedMarkTable({kCodes8, 7, kCodes16, 7}, BB_HERE);
}

void BBMgr_Marvell::MapBlocks() { MapPartitionBlocks("Not enough blocks in partition %d on DUT%d \n", BB_HERE); }
