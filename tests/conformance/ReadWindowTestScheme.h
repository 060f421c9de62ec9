// A scheme for the harness's read-window placement: device blocks kFirst to
// kFirst + kCount - 1 are read into image blocks 0 to kCount - 1 (and written
// from them); a block listed bad on any socket is left out on every socket
// (null pages), and no socket is failed for bad blocks. Registered under a
// test-only id through the module's start-up hook, in the harness's own tests
// only; the rule-breaking variant looks up the image block in the bad-block
// lists instead of the device block it reads.
#pragma once

#include "BadBlockMgr.h"

namespace conformance {

class ReadWindowTestScheme : public BadBlockMgr {
public:
    static constexpr u32 kId = 0x7E5B;
    static constexpr u32 kFirst = 2;
    static constexpr u32 kCount = 4;

    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    // Adds the scheme to the registry; for the module's start-up hook.
    static void Register(bool breaksRule);

    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override { return kCount; }
    u32 NumBlocksReadGet() override { return kCount; }
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override { return false; }

private:
    bool LeftOut(u32 logical) const;
};

}  // namespace conformance
