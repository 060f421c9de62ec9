// Scheme "Samsung PocketMory Filesystem": settings divide each bank of the
// device into seven partitions. The image is written one to one, except that
// the table-of-contents block of partition 2 moves to the partition's first
// good block, partition 3 is laid out in pairs of good blocks, and bad blocks
// of partitions 4 and 7 are replaced from partition 6 (the reserved area).
// Per bank and socket a 2012-byte VFL context tells the device's software
// which blocks are bad; it is written as page 0 of partition 5, and page 126
// of the bank's first block carries partition 5's four status bytes. Both
// pages get their own spare layout with a 53-bit code per 512 bytes.
#pragma once

#include "BadBlockMgr.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"

class BBMgr_SAMSUNG_Pocketmory : public BadBlockMgr {
    BB_SCHEME_CLASS(BBMgr_SAMSUNG_Pocketmory, BadBlockMgr)

    ~BBMgr_SAMSUNG_Pocketmory() override;

    static constexpr u32 kPartitions = 7;
    static constexpr u32 kMaxBanks = 4;
    static constexpr u32 kContextBytes = 2012;

    // Reads the 28 partition settings, checks that the partitions fit a
    // bank, leaves the pads unselected and allocates the maps and buffers.
    void Initialize() override;
    // The list checks, then the system block of every bank must be good;
    // then the contexts and the maps.
    bool BadBlocksReadNotify() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    // Image pages, except the flags and context pages of each bank, built per
    // socket; an all-0xFF image page is not programmed.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;

    // 0 when `block` is in the socket's list, else 1.
    u32 CheckInitialBad(u32 block, int s) const;
    // The spare area of a page built here: marks, a code per 512 main bytes
    // and a code of those codes, stored twice. `flag` 1 marks a context page.
    void MakeSpareData(const u8* main, u8* spare, u8 flag);
    // The 7 parity bytes of the 53-bit code over `length` bytes.
    static void enc_reg(int length, const u8* data, u8* out);

    u32 m_dwPad[kPartitions] = {};
    SocketBuffers<u32> m_dwBlockMap;
    SocketBuffers<u8> m_PageBuf;
    HostBuffer<u8> m_BlankPage;
    u32 m_dwPartStart[kPartitions] = {};
    u32 m_dwPartEnd[kPartitions] = {};
    u32 m_dwPartLength[kPartitions] = {};
    u32 m_dwPartOption[kPartitions] = {};
    // Context records, in their on-device byte layout (little-endian): one
    // run of kContextBytes per bank in each socket's buffer.
    SocketBuffers<u8> m_pVFLCxt;
    u8* Context(int s, u32 bank) const { return m_pVFLCxt[s] + bank * kContextBytes; }
    u32 m_dwBankPhyStart[kMaxBanks] = {};
    u32 m_dwBankLogStart[kMaxBanks] = {};
    u32 m_dwTotBankNum = 1;

private:
    u32 S(u32 k) const { return m_dwPartStart[k - 1]; }
    u32 E(u32 k) const { return m_dwPartEnd[k - 1]; }
    u32 L(u32 k) const { return m_dwPartLength[k - 1]; }
    u32 Planes() const;
    bool Listed(int s, u32 bank, u32 x) const { return CheckInitialBad(m_dwBankPhyStart[bank] + x, s) == 0; }

    void ReadSettings();
    void CheckLayout();
    void SetBlockFlags();
    void AllocateBuffers();

    void MakeVFLCxtLs();
    void MakeContext(int s, u32 bank);
    // The partition-5 flag byte that is 0 first (4 when none is).
    u32 FirstGoodFlag(int s, u32 bank) const;
    void MapBlocks();
    // Maps one socket; false when the socket was failed.
    bool MapSocket(int s, bool& noSocketLeft);
    bool MapPairs(int s);
    bool MapReplaced(int s, u32 k);
    bool MapContextBlock(int s, u32 bank);
    u32 ContextBlockOfFlag(int s, u32 bank, u32 byte) const;
    // A block of the bank (relative number) left unprogrammed before or after a partition's data.
    bool IsPad(u32 relative) const;
    // False (socket failed) when a programmed block lands on a listed bad block.
    bool KeepsOffBadBlocks(int s, bool& noSocketLeft);
    void FailSocket(int s, bool& noSocketLeft);
    bool m_noSocketLeft = false;

    // A shared image page goes per socket, without the sockets on which the
    // block's device block is bad.
    void LeaveOutBadBlocks(u32 block, DATA_MODE_E& mode, u8* data[MAX_SOCKETS]);
    void BuildFlagsPage(int s, u32 bank);
    void BuildContextPage(int s, u32 bank);
};
