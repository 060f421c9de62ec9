// A skip scheme for the harness's refuses-device rule: it takes the error
// exit with kCode once the bad blocks are read, before any block is erased
// or programmed. Registered under a test-only id through the module's
// start-up hook, in the harness's own tests only; the rule-breaking variant
// refuses only when asked for the first page's data to program.
#pragma once

#include "BBMgr_Skip.h"

namespace conformance {

class RefusalTestScheme : public BBMgr_Skip {
public:
    static constexpr u32 kId = 0x7E52;
    static constexpr u32 kCode = 41;

    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    // Adds the scheme to the registry; for the module's start-up hook.
    static void Register(bool breaksRule);

    bool BadBlocksReadNotify() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;

private:
    [[noreturn]] void Refuse(u16 line);
};

}  // namespace conformance
