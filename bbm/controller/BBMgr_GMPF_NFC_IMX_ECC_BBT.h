// Scheme "Generic MPF NFC_IMX_ECC & BBT": the partition layout of "Generic
// MPF NFC BBT ECC" for controllers whose sector code is the Hamming code of
// the MX31 kind. Every partition skips the socket's bad blocks from its
// Start; the last one also holds the bad-block table: logical block D - 1 on
// the partition's highest good block. The image carries the table page
// (page 0 of D - 1, opening with "Bbt0", 0x01, 0xFF); the scheme rewrites it
// per socket: the socket's two-bit map in bytes 0 .. M - 1 (M = a quarter of
// the main area), the pattern and version at M, the Hamming codes of the
// map and of "Bbt" after them, every other byte as the image has it. There
// is no mirror table.
#pragma once

#include "BBMgr_GMPF_NFC_IMX35_BBT.h"
#include "LinBBT.h"
#include "SchemeRegistration.h"

class BBMgr_GMPF_NFC_IMX_ECC_BBT : public BBMgr_GMPF_NFC_IMX35_BBT {
    BB_SCHEME_CLASS(BBMgr_GMPF_NFC_IMX_ECC_BBT, BBMgr_GMPF_NFC_IMX35_BBT)

    static constexpr u32 kPatternBytes = 6;  // "Bbt0", version 0x01, 0xFF

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    int GetPreProgBlock(u32 index, u32 devBlocks[MAX_SOCKETS]) override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, u16* data[MAX_SOCKETS]) override;
    void MapBlocks() override;

    // Byte offsets of the table page's fields past the map (M = TableOffset()).
    static constexpr u32 kVersionAt = 4, kFillAt = 5, kDataCodeAt = 6, kPatternCodeAt = 9, kFieldBytes = 11;

protected:
    void ReadSchemeSettings() override;
    bool PostsPartitionLines() const override { return m_DebugLevel != 0; }

private:
    u32 TableOffset() const { return m_page_size / 4; }
    LinBBT::Layout TableLayout() const;
    static bool OpensWithPattern(const u8* at);
    void ReadDebugLevel();
    void RefuseDataPastTheDevice(SourcePlace where);
    void SelectBlocks();
    void MapTableBlock(int s);
    bool DataRunsPastAnEnd() const;
    void CheckDataBlocks(int s);
    bool TakeDeviceBlock(int s, u32 logical);

    HostBuffer<u8> m_DeviceUse;  // per device block: a programmed block lands there
    void BuildSpareTablePage(int s, const u8* image);
    void TakeTableFromPage(int s, int index, const u8* page);
};
