// Scheme "Skip with Partition style" (id 120): up to 16 partitions given in
// pages, each partition's image blocks on its own good blocks. Partition 1
// holds the target's boot block: every block of it but the last is
// programmed with a copy of image block 0, and its last block stays free as
// the one spare. The reserve blocks of partitions 2 and up are not
// programmed; the blocks between partitions keep the host's selection.
#pragma once

#include "SchemeRegistration.h"
#include "SkipPartitionBase.h"

class BBMgr_SkipMPF_OMAP : public SkipPartitionBase {
    BB_SCHEME_CLASS(BBMgr_SkipMPF_OMAP, SkipPartitionBase)

    static constexpr u32 kPartitions = 16;

    ~BBMgr_SkipMPF_OMAP() override;

    void Initialize() override;
    // Blocks of partition 1: the page of image block 0, for every socket.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
    void MapBlocks() override;

    u8* m_Block0Image_p = nullptr;  // image block 0 with its spare areas (the host's work space)

private:
    // The host's work space, checked to hold one block with its spare areas.
    u8* Block0Buffer();
    void ReadBlock0(u8* buffer);
    u32 Block0Bytes() const { return m_pages_per_blk * m_page_bytes; }
};
