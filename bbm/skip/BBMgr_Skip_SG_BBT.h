// Scheme "Skip_SG_BBT": image blocks skip bad blocks from block 0, and the
// two highest good blocks of each device hold a mirrored bad-block table
// (BBMgr_SG_BBT_Base).
#pragma once

#include "BBMgr_SG_BBT_Base.h"
#include "SchemeRegistration.h"

class BBMgr_SG_BBT : public BBMgr_SG_BBT_Base {
    BB_SCHEME_CLASS(BBMgr_SG_BBT, BBMgr_SG_BBT_Base)

    BBMgr_SG_BBT(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_SG_BBT() override;

    void Initialize() override;
    bool BadBlocksReadNotify() override;

private:
    // Image blocks below device blocks - maximum bad blocks are skip-mapped.
    u32 MappedImageBlocks() const;
    u32 LastProgrammedImageBlock() const;
    // A socket on which the last image block the job programs skips into
    // its table blocks cannot hold both: it is failed.
    bool ImageReachesTables(int socket, u32 lowerTableBlock, u32 lastImageBlock) const;
};
