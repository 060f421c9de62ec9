// A skip scheme for the harness's boot-top placement and fixed-block rule:
// it programs kProgBlocks image blocks, the last kBootBlocks of them on the
// highest good blocks of each socket in ascending order, the others skipping
// bad blocks from block 0; the read leaves the boot blocks out. Registered
// under a test-only id through the module's start-up hook, in the harness's
// own tests only; the rule-breaking variant puts the boot blocks on the last
// device blocks, bad or not.
#pragma once

#include "BBMgr_Skip.h"

namespace conformance {

class BootTopTestScheme : public BBMgr_Skip {
public:
    static constexpr u32 kId = 0x7E55;
    static constexpr u32 kProgBlocks = 12;
    static constexpr u32 kBootBlocks = 4;

    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    // Adds the scheme to the registry; for the module's start-up hook.
    static void Register(bool breaksRule);

    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;

private:
    u32 BootBlock(int socket, u32 logical) const;
};

}  // namespace conformance
