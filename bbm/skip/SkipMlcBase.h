// What the MLC skip schemes share: the plain skip placement, with some
// pages handed to the engine as null so that it neither programs nor
// verifies nor blank-checks them and the device keeps them erased. Which
// pages is each scheme's own rule. Reading always goes through the base
// page source, so every page, the empty ones included, is read.
//
// Not a scheme of its own: it registers nothing and writes no destructor
// trace.
#pragma once

#include "SkipSchemeBase.h"

class SkipMlcBase : public SkipSchemeBase {
public:
    using SkipSchemeBase::SkipSchemeBase;

    // The image page, shared by all sockets, or null for a page the scheme
    // leaves erased.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;

    // True for a page of logical block `block` that stays erased; `image`
    // is its image data (m_full_page_bytes bytes).
    virtual bool LeavesPageErased(u32 block, u32 page, const u8* image) = 0;

protected:
    // Block 0's pages that the first MLC scheme leaves erased: 2 to 5, and
    // 126 and 127 on devices with 128 pages a block.
    static bool FirstMlcBlankPage(u32 block, u32 page);
    // The same for the second MLC layout: pages 4 to 9, 126 and 127.
    static bool SecondMlcBlankPage(u32 block, u32 page);
};
