// Scheme "Multi bad block scheme multi partition style": up to 16
// partitions, numbered from 0 in the settings and laid out one to one in
// the image (image block = device block), each mapped by one of three
// strategies chosen by its number: one to one without the bad blocks, one
// to one by good pairs, or skipping bad blocks. The scheme hands the engine
// a mark-code table for the image's mark checks.
//
// The partitions, the strategies and the mark table are kept callable from
// a derived scheme.
#pragma once

#include "BBMgr_PartitionBase.h"
#include "SocketBuffers.h"
#include "SchemeRegistration.h"

class BBMgr_MBBS_MPF : public BBMgr_PartitionBase {
    BB_SCHEME_CLASS(BBMgr_MBBS_MPF, BBMgr_PartitionBase)

    ~BBMgr_MBBS_MPF() override;

    // Reads and checks the partitions and strategies before any block flag
    // changes, deselects what the image does not fill, allocates the maps
    // and the mark-code table.
    void Initialize() override;
    // The image page; a socket whose map has no block for `block` is left
    // out of the page.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
    int BBMDisturbBlankCheck() override;

    // Strategy 1 for partitions 0..m_BBSPartition[0], strategy 2 up to
    // m_BBSPartition[1], strategy 3 for the rest.
    void MapBlocks() override;

    static constexpr int kStrategies = 2;
    u32 m_BBSPartition[kStrategies];  // last partition of strategies 1 and 2
    SocketBuffers<u8> m_BadMap;    // per device block: 1 = listed bad

protected:
    // The partition settings under `prefix` ("<prefix> Partition N
    // Start/Length/Size", N from 0), all optional; errors at `caller`.
    void ReadMbbsPartitions(const char* prefix, SourcePlace caller);
    // "<prefix> BBS 0/1 partition", each a partition number.
    void ReadStrategies(const char* prefix, SourcePlace caller);
    void AllocateBadMaps(SourcePlace caller);
    // Each strategy over partitions [first, last] of socket s; the mapping
    // of the socket's strategy-1 and -2 partitions stops at the first
    // partition without a good block (or pair).
    void MapBlocks_Branch1(int s, int first, int last);
    void MapBlocks_Branch2(int s, int first, int last);
    void MapBlocks_Branch3(int s, int first);
    // Refreshes socket s's bad-block bytes from its list.
    void FillBadMap(int s);

private:
    bool Good(int s, u32 block) const { return block < m_dev_blocks && !m_BadMap[s][block]; }
    void ReportShortage(int s, int partition);
};
