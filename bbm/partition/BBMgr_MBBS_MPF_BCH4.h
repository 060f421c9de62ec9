// Scheme "Multi bad block scheme multi partition style" with a kept table:
// the partitions and the skip strategy of BBMgr_MBBS_MPF, the boot loader
// partitions (0 .. "ALG_MBBS: BBS 0 partition") mapped in groups of blocks,
// and per socket a Linux-style bad-block table (main copy and mirror, each
// page 0 of a good block counted down from "BB-Table location") with a
// 4-bit BCH parity per 512 map bytes. At power-up the tables are read back;
// when every active socket has one, they are the bad-block information. Each
// run rewrites them with the version byte one higher.
#pragma once

#include "BBMgr_MBBS_MPF.h"
#include "LinBBT.h"
#include "SchemeRegistration.h"

class BBMgr_MBBS_MPF_BCH4 : public BBMgr_MBBS_MPF {
    BB_SCHEME_CLASS(BBMgr_MBBS_MPF_BCH4, BBMgr_MBBS_MPF)

    ~BBMgr_MBBS_MPF_BCH4() override;

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    // The engine reads the marks itself: no mark-code table.
    bool HasSpecialBBmark() override;
    BBMARK_STYLE_E BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, u16* data[MAX_SOCKETS]) override;
    int BB_TableGetNumPages() override;
    int BB_GetBadBlockInfo(u8* badBlockInfo) override;

    // Groups for the boot loader partitions, skipping for the rest, then the
    // two table blocks.
    void MapBlocks() override;
    // Version + 1 on every socket; a socket without a table read back gets a
    // new map of its listed bad blocks.
    void CreateBBT();
    // Device page (map quarters each followed by their parity) <-> logical
    // page (the map whole, the parity in spare bytes 0-31).
    void ConvertLogicPageToPhysicalPage(const u8* logic, u8* physical);
    void ConvertPhysicalPageToLogicPage(const u8* physical, u8* logic);

    u32 m_BBTLocation = 0;    // highest table candidate
    u32 m_BBTReserved = 0;    // table candidates, counted down from m_BBTLocation
    u32 m_UBootGroup = 0;     // blocks per group in the boot loader partitions
    u32 m_BBTInitVersion = 0;
    u8 m_bResetBBTVersion = 0;
    SocketBuffers<u8> m_TablePage;  // logical layout
    SocketBuffers<u8> m_PhysPage;   // device layout
    u8 m_BBTExist = 0xF0;               // bit s: socket s needs no table read

private:
    void MapBootGroups(int s);
    void MapBlocks_BBT(int s);
    // Fails the socket when a partition block shares a device block with a table.
    void CheckTableBlocksFree(int s);
    // A table page read back counts by its pattern alone.
    bool TablePageValid(const u8* logic) const;
    void StartNewTable(int s);
    void SealTablePage(int s, LinBBT::Copy copy);
    LinBBT Table(int s) const;
    bool GoodBlock(int s, u32 block) const { return block < m_dev_blocks && !m_BadMap[s][block]; }
    bool SocketActive(int s);
    void FailSocket(int s);
};
