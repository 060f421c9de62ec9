// Scheme "Multiple Parition Skip for MLC": scheme 190's partition layout;
// while the host programs, a page whose image data are all 0xFF stays
// erased (the blank-page rule of the MLC skip schemes).
#pragma once

#include "BBMgr_HarmanMPF.h"
#include "SchemeRegistration.h"

class BBMgr_SkipMPF_MLC : public BBMgr_HarmanMPF {
    BB_SCHEME_CLASS(BBMgr_SkipMPF_MLC, BBMgr_HarmanMPF)

    ~BBMgr_SkipMPF_MLC() override;
    // The image page, or none when the blank-page rule leaves it out.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
};
