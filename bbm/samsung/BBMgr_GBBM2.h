// Scheme "Samsung GBBM2": the image in a user area from the UBA start, bad
// user blocks replaced from the reserved block area at the top of the
// device, and three control blocks per socket: RBA block 1 with the unlocked
// PCB and the unlocked-area remap table, a blank RBA block 2, and the top
// block with the locked PCB, two pages of the image and the locked-area
// table. Serves 512-main-word pages and 2048-byte pages of 16-bit devices;
// on 8-bit 2048-byte pages, which have no control page form, it refuses a
// program job once its settings are checked and serves erase, blank check
// and read jobs.
#pragma once

#include "BBMgr_GBBMBase.h"
#include "SchemeRegistration.h"

class BBMgr_GBBM2 : public BBMgr_GBBMBase {
    BB_SCHEME_CLASS(BBMgr_GBBM2, BBMgr_GBBMBase)

    ~BBMgr_GBBM2() override;

    // Reads and checks the layout settings, then selects the three control
    // blocks for programming and erasing.
    void Initialize() override;
    // User pages from the image; control pages per socket from the buffers
    // built at power-up.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;

protected:
    const GbbmLayout& Layout() const override;
};
