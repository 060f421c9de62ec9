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
    // 8-bit 2048-byte pages have no control page form here: refused before
    // anything is allocated or selected, not after the user area is written.
    if (m_page_size == 2048) ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Under development.");
    RefuseUnservedPageSize(BB_HERE);
    ReadAndCheckSettings(BB_HERE);
    SelectControlBlocks();
}

void BBMgr_GBBM2::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                              ImagePageInfo& window) {
    if (m_page_size == 2048) ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Under development.");
    BBMgr_GBBMBase::PageDataGet(block, page, mode, data, window);
}
