// Scheme "Skip with Partition V21 style" (id 215): the partitions of scheme
// 66, with a special block range whose image blocks are placed in pairs
// ("SWP: Special Range Start/End Block"): inside the partition that holds
// the whole range, a pair of image blocks goes to the next pair of adjacent
// good blocks. A socket whose partition data then runs past the partition's
// end fails, as one with too many bad blocks does.
#pragma once

#include "SchemeRegistration.h"
#include "SkipPartitionBase.h"

class BBMgr_SkipMPF_V21 : public SkipPartitionBase {
    BB_SCHEME_CLASS(BBMgr_SkipMPF_V21, SkipPartitionBase)

    ~BBMgr_SkipMPF_V21() override;

    void Initialize() override;
    bool HasSpecialBBmark() override;
    void MapBlocks() override;

    u32 m_SpecialRangeStart = 0;
    u32 m_SpecialRangeEnd = 0;

private:
    bool HoldsSpecialRange(u32 partition) const;
    // Maps partition j of socket s again, the special range in pairs; fails
    // the socket when the partition's data then passes its end.
    void MapWithPairs(int socket, u32 partition);
    bool IsBad(int socket, u32 block) const { return PartitionMap::Listed(*this, socket, block); }
};
