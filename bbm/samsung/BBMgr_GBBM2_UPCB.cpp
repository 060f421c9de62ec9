#include "BBMgr_GBBM2_UPCB.h"

#include <cstring>

#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_GBBM2_UPCB, "Samsung GBBM2_UPCB", 28, BBMgr_GBBM2_UPCB)

namespace {

constexpr u8 kKinds[] = {BBMgr_GBBMBase::kUnlockedPcb, BBMgr_GBBMBase::kLockedPcb, BBMgr_GBBMBase::kUnlockedTable,
                         BBMgr_GBBMBase::kLockedTable};
constexpr GbbmLayout kLayout = {2, 1, 0, 1, 127, kKinds, sizeof kKinds, GbbmLayout::Small16AsEightBit,
                                GbbmPages::LargeSpareCode::None, true, true, true};

// Where the locked PCB's page lies in the image file.
enum LpcbLocation : u32 {
    kAfterSecondUpcb = 0,    // the image's block after RBA block 2
    kLastDeviceBlock = 1,    // the last device block's place, also when read
    kLastBlockProgramOnly = 2,
};

}  // namespace

BBMgr_GBBM2_UPCB::~BBMgr_GBBM2_UPCB() { dbgprintf("BBMgr_GBBM2_UPCB: dtor\n"); }

const GbbmLayout& BBMgr_GBBM2_UPCB::Layout() const { return kLayout; }

void BBMgr_GBBM2_UPCB::Initialize() {
    RefuseUnservedPageSize(BB_HERE);
    ReadAndCheckSettings(BB_HERE);
    SFValueGetPrivate("LPCB location in image file", &m_LPCB_Location, __LINE__, kFile);
    switch (m_LPCB_Location) {
    case kAfterSecondUpcb:
        EventLogPostf("m_LPCB_Location=0, Next block after UPCB#2");
        break;
    case kLastDeviceBlock:
        EventLogPostf("m_LPCB_Location=1, Last block of device image");
        break;
    case kLastBlockProgramOnly:
        EventLogPostf("m_LPCB_Location=2, Last block of device image (DLL handle)");
        break;
    default:
        EventLogPostf("Error: m_LPCB_Location = %d is larger than 2", int(m_LPCB_Location));
        m_LPCB_Location = kAfterSecondUpcb;
    }
    m_extraPage.Allocate(*m_api_p, m_page_bytes, BB_HERE, "Allocation of GBBM page buffer failed.");
}

void BBMgr_GBBM2_UPCB::PageDataGetExtra(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                        ImagePageInfo& window) {
    const u64 offset = (u64(block) * m_pages_per_blk + page) * m_page_bytes;
    if (offset >= u64(m_img_blocks) * m_pages_per_blk * m_page_bytes || page > m_pages_per_blk)
        ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    u8* at = window.DataAt(offset, m_page_bytes);
    if (!at) {
        u8* answer = m_extraPage;
        // A short answer would leave part of the page stale: only a whole page serves.
        if (m_api_p->ImageDataRead(u32(offset), &answer, m_page_bytes) < m_page_bytes || !answer)
            ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
        if (answer != m_extraPage) std::memcpy(m_extraPage, answer, m_page_bytes);
        at = m_extraPage;
    }
    mode = DATA_MODE_SHARED;
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = at;
}

void BBMgr_GBBM2_UPCB::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& window) {
    if (m_LPCB_Location == kLastDeviceBlock && block == m_userBlocks + 2) {
        DATA_MODE_E mode;
        u8* pages[MAX_SOCKETS];
        PageDataGetExtra(m_dev_blocks - 1, page, mode, pages, window);
        data = pages[0];
        return;
    }
    BadBlockMgr::PageDataGetRead(block, page, data, window);
}

u8* BBMgr_GBBM2_UPCB::LockedPcbSourcePage(u32 block, ImagePageInfo& window) {
    if (m_LPCB_Location == kAfterSecondUpcb) return ImagePageOf(block, 0, window);
    DATA_MODE_E mode;
    u8* pages[MAX_SOCKETS];
    PageDataGetExtra(m_dev_blocks - 1, 0, mode, pages, window);
    return pages[0];
}
