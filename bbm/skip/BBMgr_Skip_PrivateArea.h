// Scheme "Skip Bad Blocks within PrivateArea": only the first "Blocks of
// Private Area" image blocks are written, each on the next good block
// counted from device block 0. Large-page devices only.
#pragma once

#include "SchemeRegistration.h"
#include "SkipSchemeBase.h"

class BBMgr_Skip_PRA : public SkipSchemeBase {
    BB_SCHEME_CLASS(BBMgr_Skip_PRA, SkipSchemeBase)

    ~BBMgr_Skip_PRA() override;

    // Reads "Blocks of Private Area" (required, at most the blocks that stay
    // good when the maximum number of bad blocks occurs).
    void Initialize() override;
    using SkipSchemeBase::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) override;
    // The smaller of the image blocks and the private area's blocks.
    u32 NumBlocksProgGet() override;

    u32 m_PrivateAreaBlocks = kDefaultPrivateAreaBlocks;

private:
    static constexpr u32 kDefaultPrivateAreaBlocks = 33;
};
