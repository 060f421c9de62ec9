// Scheme "Skip in Partitions with Table": for a target whose flash driver
// works on block pairs. Inside each partition a pair of image blocks goes
// to the next device pair without a bad block. The image carries the
// driver's pair table in eight table blocks, written for a device without
// bad blocks; each socket gets those pages with its own pair positions and
// fresh BCH parity in the sectors that changed.
//
// The table layout needs 4096-byte pages (fields up to byte 3291, eight
// sectors); smaller pages are refused.
#pragma once

#include "BadBlockMgr.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"

class BBMgr_Skip_Partition_Table : public BadBlockMgr {
    BB_SCHEME_CLASS(BBMgr_Skip_Partition_Table, BadBlockMgr)

    static constexpr u32 kTableBlocks = 8;

    ~BBMgr_Skip_Partition_Table() override;

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;

    // 13 BCH parity bytes of a 512-byte sector and its three protected spare
    // bytes (data[512..514]): the sector with each 16-bit word's bytes
    // exchanged, then the spare bytes in reverse order, each byte bit 0
    // first; the parity least significant first. `data` is not changed.
    static void Ecc_13B_BCH(const u8* data, u8* ecc);

    u32 m_dwDevPartitionSt[2];
    u32 m_dwDevPartitionLen[2];
    u32 m_DataStart;   // D: first image block of the data pairs
    u32 m_FreeBlocks;  // F: blocks at the device end for the free area
    SocketBuffers<u32> m_BlockMap;
    SocketBuffers<u8> m_PageBuf;
    u32 m_Usable[MAX_SOCKETS];     // U
    u32 m_BadPairs2[MAX_SOCKETS];  // B: twice the bad pairs
    u32 m_FreePairs[MAX_SOCKETS];  // P

private:
    void AllocateBuffers();
    void ReadSettings();
    void RefuseLayoutThatDoesNotFit();
    void MapBlocks();
    // Pair skip of image blocks [start, end) from device block `device`;
    // answers the next device block. Pairs that would reach the device end
    // stay unmapped.
    u32 MapPairs(int socket, u32 start, u32 end, u32 device);
    void MapFreeArea(int socket, u32 image, u32 device);
    // The first device pair from `device` without a bad block; the device
    // block count when none is left.
    u32 NextGoodPair(int socket, u32 device) const;
    void MapPair(int socket, u32 image, u32 device);
    bool IsBad(int socket, u32 block) const { return ListedInRange(socket, block, block) != 0; }
    void CountBadPairs(int socket);
    // The 16-bit pair field of image block `image` (all ones: none).
    u32 PairOf(int socket, u32 image) const;
    void UpdateInfo(u8* page, u32 offset, u32 value);
    bool IsSpecialPage(u32 block, u32 page) const;
    bool IsTablePage(u32 block, u32 page) const;
    void BuildTablePage(int socket, u32 block, u32 page);
    void PutSectorParity(u8* page, u32 sector);
};
