// A scheme for the harness's remap placement: image block b stays on device
// block b; a bad one moves to the next unused good block of the replacement
// range kFirst-kLast, and a socket with more bad user blocks (those below the
// range) than good blocks in the range is failed at power-up. Registered
// under a test-only id through the module's start-up hook, in the harness's
// own tests only; the rule-breaking variant hands out replacements from the
// block after the range.
#pragma once

#include "BBMgr_Skip.h"

namespace conformance {

class RemapTestScheme : public BBMgr_Skip {
public:
    static constexpr u32 kId = 0x7E51;
    static constexpr u32 kFirst = 900;
    static constexpr u32 kLast = 909;

    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    // Adds the scheme to the registry; for the module's start-up hook.
    static void Register(bool breaksRule);

    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    bool BadBlocksReadNotify() override;

private:
    bool Bad(int socket, u32 block) const { return ListedInRange(socket, block, block) != 0; }
    u32 GoodInRange(int socket) const;
};

}  // namespace conformance
