// A skip scheme for the harness's bad-block-fails-socket rule: a socket on
// which device block kBlock is bad is failed at power-up, after the shared
// bad-block list checks. Registered under a test-only id through the
// module's start-up hook, in the harness's own tests only; the rule-breaking
// variant looks at the block after it instead.
#pragma once

#include "BBMgr_Skip.h"

namespace conformance {

class FailingBlockTestScheme : public BBMgr_Skip {
public:
    static constexpr u32 kId = 0x7E53;
    static constexpr u32 kBlock = 7;

    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    // Adds the scheme to the registry; for the module's start-up hook.
    static void Register(bool breaksRule);

    bool BadBlocksReadNotify() override;
};

}  // namespace conformance
