// Scheme "Generic MPF NFC IMX25 BBT": the partition layout and table pages
// of "Generic MPF NFC BBT ECC" with the table partition always present and
// without the "BBT Enabled" and debug-level settings. The four top logical
// blocks D - 1 .. D - 4 go to the socket's four highest good blocks, counted
// down from D - 1; page 0 of D - 1 holds the main table, page 0 of D - 2 the
// mirror, and the other pages of those two blocks are written erased.
#pragma once

#include "BBMgr_GMPF_NFC_IMX35_BBT.h"
#include "SchemeRegistration.h"

class BBMgr_GMPF_NFC_IMX25_BBT : public BBMgr_GMPF_NFC_IMX35_BBT {
    BB_SCHEME_CLASS(BBMgr_GMPF_NFC_IMX25_BBT, BBMgr_GMPF_NFC_IMX35_BBT)

    static constexpr u32 kTableBlocks = 4;  // logical D - 4 .. D - 1

    // The table sectors' check bytes: the sector at page + offset (0 or 528).
    static void ComputeNFC_ECC_IMX25(const u8* page, u8* out, int offset);

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
    u32 GetNumBlocksPreProg() override;
    int GetPreProgBlock(u32 index, u32 devBlocks[MAX_SOCKETS]) override;
    void MapBlocks() override;

protected:
    void ReadSchemeSettings() override;
    u32 TableBlockToRewrite(u32 own) const override;
    bool PostsPartitionLines() const override { return false; }
    // Without a debug level the optional lines are developer traces.
    void PostNote(u32 level, const char* line) override;
    const char* AddedBlockFormat() const override;

private:
    void BuildMarkTable();
    void SelectBlocks();
    void MapTableBlocks(int s);
};
