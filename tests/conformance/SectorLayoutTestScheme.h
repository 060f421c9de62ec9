// A skip scheme for the harness's sector-layout rule: it hands every page
// out in 528-byte sectors (512 main bytes, then 16 spare bytes each).
// Registered under a test-only id through the module's start-up hook, in the
// harness's own tests only; the rule-breaking variant writes the pages as
// the image holds them.
#pragma once

#include "BBMgr_Skip.h"

namespace conformance {

class SectorLayoutTestScheme : public BBMgr_Skip {
public:
    static constexpr u32 kId = 0x7E54;

    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    // Adds the scheme to the registry; for the module's start-up hook.
    static void Register(bool breaksRule);

    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
};

}  // namespace conformance
