// A skip scheme for the harness's own-pages rule: it writes a header of its
// own over image block 2 page 0. Registered under a test-only id through the
// module's start-up hook, in the harness's own tests only; the rule-breaking
// variant keeps image block 2 on device block 2 even when that is bad.
#pragma once

#include "BBMgr_Skip.h"

namespace conformance {

class OwnPageTestScheme : public BBMgr_Skip {
public:
    static constexpr u32 kId = 0x7E50;
    static constexpr u32 kHeaderBlock = 2;

    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    // Adds the scheme to the registry; for the module's start-up hook.
    static void Register(bool breaksRule);

    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
};

}  // namespace conformance
