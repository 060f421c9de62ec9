#include "BBMgr_GBBM2.h"

#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_GBBM2, "Samsung GBBM2", 33, BBMgr_GBBM2)

namespace {

constexpr u8 kKinds[] = {BBMgr_GBBMBase::kUnlockedPcb, BBMgr_GBBMBase::kLockedPcb, BBMgr_GBBMBase::kUnlockedTable,
                         BBMgr_GBBMBase::kLockedTable};
constexpr GbbmLayout kLayout = {2, 1, 0, 1, 127, kKinds, sizeof kKinds, GbbmLayout::Small16AllOnes,
                                GbbmPages::LargeSpareCode::None, true, false, false};

}  // namespace

BBMgr_GBBM2::~BBMgr_GBBM2() { dbgprintf("BBMgr_GBBM2: dtor\n"); }

const GbbmLayout& BBMgr_GBBM2::Layout() const { return kLayout; }

void BBMgr_GBBM2::Initialize() {
    RefuseUnservedPageSize(BB_HERE);
    ReadAndCheckSettings(BB_HERE);
    RefuseProgramJobWithoutControlPages(BB_HERE);
    SelectControlBlocks();
}

void BBMgr_GBBM2::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                              ImagePageInfo& window) {
    RefuseControlPageWithoutForm(block, BB_HERE);
    BBMgr_GBBMBase::PageDataGet(block, page, mode, data, window);
}
