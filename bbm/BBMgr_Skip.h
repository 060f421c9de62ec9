// Scheme "Skip Bad Blocks": logical block n goes to the n-th good block of
// each socket, so every socket holds the image in order with its own bad
// blocks skipped. The base of the skip-style families.
#pragma once

#include "SchemeRegistration.h"
#include "BadBlockMgr.h"

class BBMgr_Skip : public BadBlockMgr {
    BB_SCHEME_CLASS(BBMgr_Skip, BadBlockMgr)

    ~BBMgr_Skip() override;

    // The skip translation from block 0.
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    // The image may cover only the blocks that stay good when the maximum
    // number of bad blocks occurs.
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;

    // The skip translation from block `lowerBound`; unlike
    // BlockNumTranslate_Skip it raises error 40 for any socket, active or
    // not, whose result reaches the device end.
    virtual void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound);
};
