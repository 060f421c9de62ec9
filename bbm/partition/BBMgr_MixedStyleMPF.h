// Scheme "Mixed style Multiple Partition": up to 16 partitions from the
// "QMP Partition N" settings, each with its own style: 0 one to one, 1 skip
// forward past bad blocks, 2 a bad-block map with reverse skip from the
// partition's end, 3 a bad-block map one to one. Page 0 of every block of a
// map partition carries the socket's two-bit bad-block map per 528-byte
// sector, with the pattern "Bbt0"/"1tbB" and a Reed-Solomon parity per
// sector; at power-up the scheme reads these pages back instead of the
// factory marks. A partition may be packed ("NO PADDING"): its spare blocks
// take no room in the image. During programming the highest map block
// changes places with block 0, so the map block is written first.
#pragma once

#include "BadBlockMgr.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"

class BBMgr_MixedStyleMPF : public BadBlockMgr {
    BB_SCHEME_CLASS(BBMgr_MixedStyleMPF, BadBlockMgr)

    BBMgr_MixedStyleMPF(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_MixedStyleMPF() override;

    static constexpr int kPartitions = 16;
    static constexpr u32 kUnset = 0xFFFFFFFFu;
    enum Style : u32 { kOneToOne = 0, kSkip = 1, kMapReverseSkip = 2, kMapOneToOne = 3 };

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    using BadBlockMgr::BlockNumTranslate;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    int BBMDisturbBlankCheck() override;
    BBMARK_STYLE_E BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, u16* data[MAX_SOCKETS]) override;
    int BB_TableGetNumPages() override;
    int BB_GetBadBlockInfo(u8* badBlockInfo) override;

    // Reverse skip for every socket: logical `block` of a
    // partition ending at `end` lands on the (k+1)-th good block counted down
    // from end, k the blocks after it in the partition.
    virtual void Skip_Rev(u32 block, u32 physical[MAX_SOCKETS], u32 end);

    // The first used partition holding image block `block`; kPartitions when none.
    int FindPartition(u32 block) const;
    bool IsPartitionUsed(int j) const;

    u32 m_PartDataStart[kPartitions];  // first image block of the partition's data
    u32 m_PartStart[kPartitions];
    u32 m_PartEnd[kPartitions];
    u32 m_PartLength[kPartitions];
    u32 m_PartStyle[kPartitions];
    u32 m_PartMaxBB[kPartitions];
    SocketBuffers<u8> m_SocketPageBuf;
    u32 m_BBTablepages = 0;
    u32 m_BBTablepagesPerBlock = 1;
    s32 m_TablePageDone[MAX_SOCKETS];
    HostBuffer<u8> m_BadBlockInfo_p;  // per device block: mask of sockets whose table marks it bad
    u32 m_BBMarkLocation = 0;
    u16 m_bbmarkmask = 0xFF00;
    u32 m_BBMapBlock = kUnset;  // the map block programmed first
    HostBuffer<u8> m_PageBuf;
    bool m_NoPadding[kPartitions] = {};

private:
    void ReadPartition(int j);
    void RefuseUnplaceable();
    void PostPartitions();
    bool HoldsData(int j, u32 b) const;
    void SelectBlocks();
    bool AnyStyle(u32 a, u32 b) const;
    int FirstMapPartition() const;
    // Swaps block 0 and the map block while the host programs both.
    u32 ProgrammingOrder(u32 block);
    u32 DeviceTarget(int j, u32 block) const { return block + m_PartStart[j] - m_PartDataStart[j]; }
    void BuildTablePage(int s, u32 page, u32 target);
    u32 Sectors() const;
    bool ListedBad(int s, u32 block) const { return ListedInRange(s, block, block) != 0; }
};
