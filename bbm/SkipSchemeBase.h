// What the skip-style schemes that keep their own copy of the skip rule
// share: logical block n on the n-th good block of each socket counted from
// a lower bound, the end check that names the scheme's own file, and the
// program count that leaves room for the most bad blocks a socket may have.
//
// Not a scheme of its own (it registers nothing and writes no destructor
// trace). A scheme on it answers the three-argument translation with one
// call to SkipTranslate, so its error 40 carries the scheme's file and line.
#pragma once

#include "BadBlockMgr.h"

class SkipSchemeBase : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    // The skip translation from block 0 (the scheme's three-argument form).
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    // The smaller, unsigned, of the image blocks and the blocks that stay
    // good when the maximum number of bad blocks occurs.
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;

    // The skip translation from block `lowerBound`.
    virtual void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) = 0;

protected:
    // Writes each socket's skip result from `lowerBound`; error 40 without
    // message at `where` when any socket's result, active or not, reaches
    // the device end.
    void SkipTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound, SourcePlace where);
};
