// A skip scheme for the harness's pre-programs rule: the engine programs and
// verifies image block kBlock before the image. Registered under a test-only
// id through the module's start-up hook, in the harness's own tests only;
// the rule-breaking variant pre-programs nothing.
#pragma once

#include "BBMgr_Skip.h"

namespace conformance {

class PreProgTestScheme : public BBMgr_Skip {
public:
    static constexpr u32 kId = 0x7E5A;
    static constexpr u32 kBlock = 2;

    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    // Adds the scheme to the registry; for the module's start-up hook.
    static void Register(bool breaksRule);

    u32 GetNumBlocksPreProg() override;
    int GetPreProgBlock(u32 index, u32 devBlocks[MAX_SOCKETS]) override;
};

}  // namespace conformance
