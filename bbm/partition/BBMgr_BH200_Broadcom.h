// Scheme "BroadCom XOR Remapping": the image is laid out as the target's
// processor sees the flash through its address window. An image block is a
// block of that address space; the device block behind it is found by
// adding a start offset to its address and inverting address bits 22 to 28.
// Sixteen partitions, given in image blocks, skip each socket's bad blocks,
// the skipping done in image coordinates.
#pragma once

#include "BBMgr_PartitionSkipBase.h"
#include "SocketBuffers.h"
#include "SchemeRegistration.h"

class BBMgr_BH200_Broadcom : public BBMgr_PartitionSkipBase {
    BB_SCHEME_CLASS(BBMgr_BH200_Broadcom, BBMgr_PartitionSkipBase)

    ~BBMgr_BH200_Broadcom() override;

    void Initialize() override;
    // The maps, from each socket's bad blocks converted to image blocks.
    bool BadBlocksReadNotify() override;
    void MapBlocks() override;

    // The address conversion, block for block.
    u32 ImageBlockOf(u32 deviceBlock) const;
    u32 DeviceBlockOf(u32 imageBlock) const;

    SocketBuffers<u32> m_XorBadList;  // the socket's bad blocks as image blocks, ascending
    u32 m_dwStartOffset = 0;

private:
    u32 BlockBytes() const { return m_main_bytes * m_pages_per_blk; }
    void ComputeStartOffset();
    void ConvertBadBlocks(int s);
    void MapPartition(int s, int j);
};
