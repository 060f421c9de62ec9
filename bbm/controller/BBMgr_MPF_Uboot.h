// Scheme "Multiple Partition Uboot": the generic partition layout plus the
// boot loader's bad-block tables, in page 0 of the device's last block (main
// table) and of the block before it (mirror). Each is the controller's table
// page: the socket's two-bit map, pattern and version, with Reed-Solomon
// check bytes in every 528-byte sector. The two table blocks keep their own
// numbers on every socket, so a socket with a bad block among the device's
// last four blocks is failed; their other pages are written erased.
//
// With the engine's "bad block detection" the scheme judges each block by
// page 0 itself: the factory mark (the first spare byte) and the
// controller's own mark places (page bytes 512 and 517) are compared with
// 0xFF, and a factory mark that differs makes the block bad.
//
// Serves 8-bit devices with 2048 + 64-byte pages and at most 8,192 blocks
// (the map in all four sectors of the page).
#pragma once

#include "BBMgr_GenericMPF.h"
#include "HostBuffer.h"
#include "ImxNfcTablePage.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"

class BBMgr_MPF_Uboot : public BBMgr_GenericMPF {
    BB_SCHEME_CLASS(BBMgr_MPF_Uboot, BBMgr_GenericMPF)

    ~BBMgr_MPF_Uboot() override;

    // Refuses layouts it cannot serve, then the generic partition set-up,
    // then selects the two table blocks for programming.
    void Initialize() override;
    // The two table blocks stay at their own numbers on every socket.
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    using BBMgr_GenericMPF::BlockNumTranslate;
    // Image pages below the table blocks; page 0 of a table block is the
    // socket's table page (one buffer per socket), its other pages erased.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
    // The generic checks and maps, then fails every socket left with a bad
    // block among the last four device blocks or with a data block pushed
    // onto a table block.
    bool BadBlocksReadNotify() override;

    BBMARK_STYLE_E BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_MarkGetNumPages(int block) override;
    int BB_MarkQueryPage(int index, int block, int& page, u16* compareData, u16* compareMask) override;
    u16 BB_MarkAnalyzePageResult(int index, int block, u16* resultWords) override;
    int BB_GetBadBlockInfo(u8* badBlockInfo) override;

    // An erased page, the same for every socket.
    virtual void GetBlankPage(DATA_MODE_E& mode, u8* data[MAX_SOCKETS]);
    // Table `type` (1 main, 2 mirror) of every socket, one buffer each.
    virtual void GetBBTable(u32 type, DATA_MODE_E& mode, u8* data[MAX_SOCKETS]);
    // The finished table page of `type` with the `count` listed blocks bad.
    virtual void GenerateBBTable(u32 type, u8* page, const BadBlkTable* list, u32 count);

    static constexpr u32 kTableAreaBlocks = 4;  // a bad block here fails the socket
    static constexpr u32 kTableSectors = ImxNfcTablePage::kMaxSectors;
    static constexpr u32 kControllerMarkA = 512;
    static constexpr u32 kControllerMarkB = 517;
    static constexpr u32 kFactoryMark = 2048;  // the first spare byte

    HostBuffer<u8> m_BlankPage_p;
    SocketBuffers<u8> m_TableBufs_p;
    HostBuffer<u8> m_BadInfo_p;  // page-check verdicts, one socket mask per block

private:
    bool IsTableBlock(u32 block) const { return block < m_dev_blocks && block + 2 >= m_dev_blocks; }
    void RefuseUnservedLayouts();
    void RefuseEndAtDeviceSize();
    void AllocateBuffers();
    void SelectTableBlocks();
    void FailSocketsWithBadTableArea();
    void FailSocketsWithDataOnTableBlocks();
    // The first data block of socket s mapped onto a table block.
    bool DataBlockOnTableBlock(int s, u32& logical) const;
};
