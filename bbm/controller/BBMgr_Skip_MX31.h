// Scheme "Skip_MX31": image blocks skip bad blocks from block 0; the boot
// area the image carries in its last four blocks goes to the four highest
// good blocks of each socket, pages 0..7 of each patched with the socket's
// blocks and fresh sector codes (512-byte and 3-byte Hamming codes).
// Logical blocks D - B - 4 .. D - 5 are left unprogrammed as room to skip.
#pragma once

#include "SchemeRegistration.h"
#include "SkipBootAreaBase.h"

class BBMgr_Skip_MX31 : public SkipBootAreaBase {
    BB_SCHEME_CLASS(BBMgr_Skip_MX31, SkipBootAreaBase)

    BBMgr_Skip_MX31(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_Skip_MX31() override;

    static constexpr u32 kAreaBytes = 16896;
    static constexpr u32 kSectorBytes = 528;
    static constexpr u32 kCodedSectors = 12;

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;

protected:
    AreaLayout Area() const override { return {kAreaBytes, 8, 16}; }

private:
    void PutSectorCodes(u8* area);
};
