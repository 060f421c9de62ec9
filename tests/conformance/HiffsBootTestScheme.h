// A scheme for the harness's hiffs-boot placement with "BootCode SizeBlock"
// 4 and two map blocks: image blocks 0-3 on the first good blocks of the
// 8-block boot area, 4-7 not written, a socket with more than four bad
// blocks among blocks 1-7 failed at power-up; image blocks from 8 in place,
// a bad one on the next good block of the reserved area counted down from
// the device's last block. Registered under a test-only id through the
// module's start-up hook, in the harness's own tests only; the rule-breaking
// variant counts its replacements down from just below the reserved area.
#pragma once

#include "BadBlockMgr.h"

namespace conformance {

class HiffsBootTestScheme : public BadBlockMgr {
public:
    static constexpr u32 kId = 0x7E5C;
    static constexpr u32 kBootCode = 4;
    static constexpr u32 kMapBlocks = 2;

    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    // Adds the scheme to the registry; for the module's start-up hook.
    static void Register(bool breaksRule);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override { return ReservedStart(); }
    u32 NumBlocksReadGet() override { return ReservedStart(); }
    bool BadBlocksReadNotify() override;

private:
    u32 ReservedStart() const { return m_dev_blocks - m_blk_bad_max - kMapBlocks; }
    u32 Replacement(int socket, u32 block) const;
};

}  // namespace conformance
