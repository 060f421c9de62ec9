// Scheme "Multi-Partition w NFC an BBT": up to 16 partitions from the "QMP
// Partition N" settings, each skipping the socket's bad blocks from its
// Start; only the data blocks of the used partitions are programmed. When
// more than one partition is used, page 0 of every block of the last used
// partition carries the socket's bad-block table instead of image data: a
// two-bit map of the device's blocks in bytes 0..511, "Bbt0" and version 1
// at 512..516, and the controller's Reed-Solomon check bytes of bytes
// 0..518 at 519..527. Bad blocks come from the blocks' marks, checked at
// two spare positions; the engine fills initial bad blocks with zeros.
#pragma once

#include "BBMgr_PartitionBase.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"

class BBMgr_NFC_GMPF_LinBBT : public BBMgr_PartitionBase {
    BB_SCHEME_CLASS(BBMgr_NFC_GMPF_LinBBT, BBMgr_PartitionBase)

    // Builds the mark-code table of the device's width (553 for a width of
    // neither 8 nor 16 bits).
    BBMgr_NFC_GMPF_LinBBT(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_NFC_GMPF_LinBBT() override;

    // Reads and checks the 48 partition settings, refuses a table that does
    // not fit the device, selects and commits exactly the data blocks of the
    // used partitions, and allocates the maps and table pages.
    void Initialize() override;
    // The three-argument translation from block 0.
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    // Socket s gets entry `logical` of its block map; a block outside every
    // partition, or one the map sends past the device on an active socket,
    // raises error 40. `start` is not used.
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 start) override;
    // The image page; page 0 of the blocks from the table start on is each
    // socket's table page.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
    // Always the image's own page: a read never returns the table page.
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& window) override;
    // The base checks, then every socket's table page and block map.
    bool BadBlocksReadNotify() override;
    int FillBadBlocksWithZeros() override;
    void MapBlocks() override;

    // The first logical block whose page 0 is the table page; the device's
    // block count when no table is written.
    u32 m_TableStartBlock = 0;
    SocketBuffers<u8> m_TablePage_p;

private:
    bool HasTable() const { return m_TableStartBlock < m_dev_blocks; }
    void CheckPartitions();
    void FindTableStart();
    void CheckTableFits();
    void AllocateBuffers();
    void SelectPartitionData();
    void BuildTablePage(int s);
};
