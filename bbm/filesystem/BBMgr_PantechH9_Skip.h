// Scheme "Pantech Bad Block Management": three fixed areas, boot and DMSS
// code (blocks 0-383), data 1 (384-1023) and data 2 (1024-2046). The used
// image blocks of each area skip past that area's bad blocks; the rest of an
// area is not programmed. Pages 0-7 of block 0 hold, per socket, the target
// file system's system block: parameter words, two markers and per area the
// list of bad blocks the mapping stepped over, each 528-byte sector carrying
// an 8-byte Reed-Solomon code (ReedSolomonSector520).
//
// Every walk is bounded by the device: on a 1024-block device the data 2
// area holds no block.
#pragma once

#include "BadBlockMgr.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"

class BBMgr_PantechH9_Skip : public BadBlockMgr {
    BB_SCHEME_CLASS(BBMgr_PantechH9_Skip, BadBlockMgr)

    ~BBMgr_PantechH9_Skip() override;

    // Reads and checks the three area sizes, refuses a device the areas do
    // not fit, allocates the buffers and selects the used blocks of each area.
    void Initialize() override;
    // kNoBlock on every socket for a logical block in the unused part of
    // area 0 or 1.
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    // No page for the unused part of area 0 or 1 (nothing is read there).
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& window) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    // Block 0 pages 0-7: the socket's system block; every other page the image's.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
    // Builds the maps and system blocks; always false, as the target expects.
    bool BadBlocksReadNotify() override;

    int BMPBufferGenerate();
    void init_system_block(int socket);
    void fill_h9_system_parameters(int socket);
    void MapBlocks(int socket);
    void gen_nand_system_block_image(int socket);
    // False when the area's list is full (the block is then not listed).
    bool add_bad_block(u32 area, u32 block);
    u32 getLogicalPartion(u32 block) const;

    static constexpr u32 kAreas = 3;
    static constexpr u32 kListEntries = 507;
    static constexpr u32 kSysPages = 8;
    static constexpr u32 kContentPageBytes = 2048;
    static constexpr u32 kDevicePageBytes = 2112;

    static const char* const m_sBootDMSSSize;
    static const char* const m_sData1Size;
    static const char* const m_sData2Size;
    static const char m_nand_nfs_id[];
    static const char m_OKNFS_SYS_VER[];

    u32 m_Data1StartBlk = 0;
    u32 m_Data2StartBlk = 0;
    u32 m_Data2EndBlk = 0;
    u32 m_BootDMSSBlks = 0;
    u32 m_Data1Blks = 0;
    u32 m_Data2Blks = 0;
    SocketBuffers<u32> m_BlockMap;
    SocketBuffers<u8> m_SysParamBuf;
    SocketBuffers<u8> m_SysBlockImage;
    u8* m_CurSysParam = nullptr;

private:
    void CheckSettings();
    void CheckDevice();
    void SelectAreaBlocks();
    // Walks logical blocks [first, end) from device block `device` over the
    // socket's sorted list from position `listPos`; answers the next device
    // block, or kNoBlock when the walk passes `deviceEnd`.
    u32 WalkArea(int socket, u32 first, u32 end, u32 device, u32 deviceEnd, u32& listPos);
    bool InUnusedArea(u32 logical) const;
    void FailSocket(int socket, const char* line);
    void BuildDevicePage(int socket, u32 page);

    u32 m_ListCount[kAreas] = {};
    bool m_ListFull = false;
};
