// Scheme "Samsung GBBM2_UPCB": the GBBM2 layout with a second unlocked PCB
// copy in RBA block 2 (each copy names the other), 2048-byte pages of 8-bit
// devices as well, and a choice of where in the image file the locked PCB's
// page comes from.
#pragma once

#include "BBMgr_GBBMBase.h"
#include "SchemeRegistration.h"

class BBMgr_GBBM2_UPCB : public BBMgr_GBBMBase {
    BB_SCHEME_CLASS(BBMgr_GBBM2_UPCB, BBMgr_GBBMBase)

    ~BBMgr_GBBM2_UPCB() override;

    // The GBBM2 settings and checks, then "LPCB location in image file".
    // Selects no blocks: the host's own selection covers the control blocks.
    void Initialize() override;
    // Location 1 reads the top block into the last device block's place.
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& window) override;
    // One page of the image file by device block number, for all sockets:
    // from the window when it lies there, else through the host.
    virtual void PageDataGetExtra(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                  ImagePageInfo& window);

    u32 m_LPCB_Location;
    HostBuffer<u8> m_extraPage;

protected:
    const GbbmLayout& Layout() const override;
    // The image's top block page 0 (location 0), else the last device
    // block's page 0 of the image file.
    u8* LockedPcbSourcePage(u32 block, ImagePageInfo& window) override;
};
