#include "BBMgr_Skip_MixedECC.h"

#include "ose.h"

BB_SCHEME(BBMgr_Skip_MixedECC, "Skip with mixed ECC", 259, BBMgr_Skip_MixedECC)

namespace {

constexpr int kOnChipEccExpected = 15;

}  // namespace

BBMgr_Skip_MixedECC::~BBMgr_Skip_MixedECC() { dbgprintf("BBMgr_Skip_MixedECC: dtor\n"); }

void BBMgr_Skip_MixedECC::Initialize() { InitializePartitions(nullptr, true, true, BB_HERE); }

void BBMgr_Skip_MixedECC::MapBlocks() { MapPartitionBlocks("Not enough blocks in partition %d on SKT %d \n", BB_HERE); }

int BBMgr_Skip_MixedECC::QueryExpOnChipECCState(int block) {
    return block >= 0 && u32(block) >= m_PartStart[1] ? kOnChipEccExpected : 0;
}
