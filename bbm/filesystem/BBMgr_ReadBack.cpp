#include "BBMgr_ReadBack.h"

#include <algorithm>
#include <cstdio>

#include "ose.h"

BB_SCHEME(BBMgr_ReadBack, "BBM_ReadBack", 140, BBMgr_ReadBack)

namespace {

const char kBanner[] = "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!";  // 58
constexpr u32 kMarkListSlack = 20;

}  // namespace

BBMgr_ReadBack::~BBMgr_ReadBack() { dbgprintf("BBMgr_ReadBack: dtor\n"); }

u32 BBMgr_ReadBack::SameLayoutBlocks() const { return std::min(m_dev_blocks, m_img_blocks); }

void BBMgr_ReadBack::Initialize() {
    PostBanner();
    BadBlockMgr::Initialize();
    m_ReadBadBlocks = 0;
    m_MoveReadBlocks = 0;
    m_ReadStartBlk = 0;
    m_ReadBlkCount = SameLayoutBlocks();
    m_DefaultBBMark = 1;
    m_SpecialBBmark_p.Release();

    u32 value = 0;
    if (m_api_p->SpecialFeatureGet("BBM RB: Read Bad Blocks", &value)) m_ReadBadBlocks = value != 0;
    if (m_api_p->SpecialFeatureGet("BBM RB: Move Read Blocks", &value)) m_MoveReadBlocks = value != 0;
    ReadWindowSettings();
    ReadMarkSettings();
    PostSummary();
}

void BBMgr_ReadBack::PostBanner() {
    EventLogPostf("BBMgr_ReadBack::Initialize()\n");
    EventLogPostf("\n%s\n", kBanner);
    EventLogPostf("This BBM can only be used for 'Load Master' or 'Read Job'\n");
    EventLogPostf("If you machine get dead while read or verify, Please ask Tarnwell Algo Engineer\n");
    EventLogPostf("wether the algo had handled the NULL return of data_p of PageDataGet() and PageDataGetRead() "
                  "properly\n");
    EventLogPostf("\nAnd, it's prefered to close the 'partial download' feature\n");
    EventLogPostf("%s\n\n", kBanner);
}

void BBMgr_ReadBack::ReadWindowSettings() {
    u32 value = 0;
    const u32 startingCount = m_ReadBlkCount;
    if (m_api_p->SpecialFeatureGet("BBM RB: Read Chip Blocks From", &value)) {
        const u32 limit = m_MoveReadBlocks ? m_dev_blocks : startingCount;
        m_ReadStartBlk = value < limit ? value : 0;
    }
    const bool hasTotal = m_api_p->SpecialFeatureGet("BBM RB: Total Read Blocks", &value);
    if (m_MoveReadBlocks) {
        const u32 room = m_dev_blocks - m_ReadStartBlk;
        m_ReadBlkCount = hasTotal && value != 0 && value <= m_img_blocks && value <= room ? value : room;
        m_ReadBlkCount = std::min(m_ReadBlkCount, m_img_blocks);
    } else {
        // Without a total the window is bounded too, so it never names
        // blocks past the device.
        const u32 room = startingCount - m_ReadStartBlk;
        m_ReadBlkCount = hasTotal && value != 0 && value <= room ? value : room;
    }
}

void BBMgr_ReadBack::ReadMarkSettings() {
    u32 style = 0;
    if (!m_api_p->SpecialFeatureGet("BBM RB: BB Mark Style", &style)) style = 0;
    m_DefaultBBMark = style == 0;
    if (style == 0) return;
    u32 location = 0;
    if (!m_api_p->SpecialFeatureGet("BBM RB: BB Mark Location", &location))
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "'BBM RB: BB Mark Location' missed");
    if (location >= m_spare_size) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "'BBM RB: BB Mark Location' has bad value");
    m_SpecialBBmark_p.Allocate(*m_api_p, m_spare_size + kMarkListSlack / 2, BB_HERE, "Malloc is not successful.");
    for (u32 w = 0; w <= m_spare_size; ++w)
        m_SpecialBBmark_p[w] = w < location    ? u16(SpecialBBmarkCodes::IGNORE)
                               : w == location ? u16(style)
                                               : u16(SpecialBBmarkCodes::END);
    EventLogPostf("BB mark located at #%dth of spare area, style is 0x%X\n", int(location), unsigned(style));
}

void BBMgr_ReadBack::PostSummary() {
    EventLogPostf("\nAccording the default settings and/or the special feature settings, \n");
    EventLogPostf("This BBM will work as below information: \n");
    if (m_ReadBadBlocks) {
        EventLogPostf("As enabled to read the bad block, Please pay attention to the below settings:\n");
        EventLogPostf("___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware ECC';\n");
        EventLogPostf("___2nd, Verify may have errors because of the error-bits;\n\n");
    }
    const int first = int(m_ReadStartBlk), last = int(m_ReadStartBlk + m_ReadBlkCount) - 1;
    EventLogPostf("Only blocks #%dth ~ #%dth of the chip will be read and other location of the image file is "
                  "meaningless\n",
                  first, last);
    if (m_MoveReadBlocks)
        EventLogPostf("#%dth ~ #%dth blocks of the chip will located from 0th ~ #%dth blocks of the image file.\n",
                      first, last, int(m_ReadBlkCount) - 1);
    else
        EventLogPostf("#%dth ~ #%dth blocks of the chip will located at the same location of the image file.\n",
                      first, last);
    EventLogPostf("\nPlease Note that this BBM may automatically adjust some parameters if you settings had been "
                  "over range!\n");
}

u32 BBMgr_ReadBack::NumBlocksProgGet() { return m_MoveReadBlocks ? m_ReadBlkCount : SameLayoutBlocks(); }

u32 BBMgr_ReadBack::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_ReadBack::BadBlocksReadNotify() { return false; }

bool BBMgr_ReadBack::HasSpecialBBmark() { return m_DefaultBBMark == 0; }

u16* BBMgr_ReadBack::GetSpecialBBmark() { return m_SpecialBBmark_p; }

bool BBMgr_ReadBack::InWindow(u32 block) const {
    if (m_MoveReadBlocks) return block < m_ReadBlkCount;
    return block >= m_ReadStartBlk && block - m_ReadStartBlk < m_ReadBlkCount;
}

void BBMgr_ReadBack::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                 ImagePageInfo& window) {
    mode = DATA_MODE_SHARED;
    u8* read = nullptr;
    PageDataGetRead(block, page, read, window);
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = read;
}

void BBMgr_ReadBack::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& window) {
    const u64 offset = (u64(block) * m_pages_per_blk + page) * m_page_bytes;
    data = window.DataAt(offset, m_page_bytes);
    if (!data) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    if (!InWindow(block)) {
        data = nullptr;
        if (page == 0)
            dbgprintf(m_MoveReadBlocks ? "PageDataGetRead Block #%d over range B\n"
                                       : "PageDataGetRead Block #%d over range A\n",
                      int(block));
        return;
    }
    if (m_ReadBadBlocks) return;
    // The lists hold device blocks: the block read, not its image position.
    const u32 device = DeviceBlockOf(block);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!ListedOn(s, device)) continue;
        data = nullptr;
        if (page == 0) dbgprintf("PageDataGetRead Bad block at dut #%d, block #%d\n", s, int(device));
        return;
    }
}

void BBMgr_ReadBack::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    const u32 device = DeviceBlockOf(logical);
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = device;
    if (m_ReadBadBlocks) return;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!ListedOn(s, device)) continue;
        physical[s] = 0;
        dbgprintf("BlockNumTranslate Bad block at dut #%d, block #%d\n", s, int(device));
    }
}
