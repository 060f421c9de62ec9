#include "BBMgr_GBBM2_PIA_RFS121.h"

#include "ose.h"
#include "SchemeRegistration.h"
#include "SectorParityEcc.h"

BB_SCHEME(BBMgr_GBBM2_PIA_RFS121, "Samsung GBBM2.2 For PIA File", 77, BBMgr_GBBM2_PIA_RFS121)

namespace {

constexpr u8 kKinds[] = {BBMgr_GBBMBase::kUnlockedPcb, BBMgr_GBBMBase::kPartitionPage, BBMgr_GBBMBase::kLockedPcb,
                         BBMgr_GBBMBase::kUnlockedTable, BBMgr_GBBMBase::kLockedTable};
constexpr GbbmLayout kLayout = {4, 2, 0, 1, 127, kKinds, sizeof kKinds, GbbmLayout::Small16MarksAt5And21,
                                GbbmPages::LargeSpareCode::SectorParity, true, true, false};

}  // namespace

BBMgr_GBBM2_PIA_RFS121::BBMgr_GBBM2_PIA_RFS121(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BBMgr_GBBMBase(params, markOffset) {
    dbgprintf("BBMgr_GBBM2_PIA_RFS121::ctor\n");
}

BBMgr_GBBM2_PIA_RFS121::~BBMgr_GBBM2_PIA_RFS121() { dbgprintf("BBMgr_GBBM2_PIA_RFS121: dtor\n"); }

const GbbmLayout& BBMgr_GBBM2_PIA_RFS121::Layout() const { return kLayout; }

void BBMgr_GBBM2_PIA_RFS121::Initialize() {
    RefuseUnservedPageSize(BB_HERE);
    ReadPartitionListUntilMissing(false);
    m_partition_num = u8(EntryCountFromStarts());
    dbgprintf("m_partition_num = %d\n", int(m_partition_num));
    ReadAndCheckSettings(BB_HERE, false);
    // The control blocks are the logical blocks after the user area.
    SelectControlBlocks();
}

void BBMgr_GBBM2_PIA_RFS121::BuildPartitionEntries() { ConvertPartitionEntries(m_partition_num, BB_HERE); }

void BBMgr_GBBM2_PIA_RFS121::GetECC(const u8* data, u8* code) { SectorParityEcc512(data, code); }

u32 BBMgr_GBBM2_PIA_RFS121::PcbNamedBlock(u32 kind, int s) {
    return kind == kUnlockedPcb ? m_rbaControlBlk[s][3] : m_topControlBlk[s][0];
}
