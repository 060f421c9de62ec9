// Scheme "FlashFX Pro 3.0 with MarvelECC": the FlashFX 3.0 layout whose
// header pair is found by a scan from the top of the device (a bad block
// just below the highest good one retires that one too), and whose header
// pages carry the six-byte Monahans code of every 512-byte sector in their
// spare area.
#pragma once

#include "BBMgr_Datalight_v3.h"

class BBMgrDatalight_v3MVECC : public BBMgrDatalight_v3 {
    BB_SCHEME_CLASS(BBMgrDatalight_v3MVECC, BBMgrDatalight_v3)

    ~BBMgrDatalight_v3MVECC() override;

    u32 NumBlocksProgGet() override;
    // As the base; the copy assertion names this scheme's file.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
    // The FlashFX 3.0 pages, then the sector codes of both header copies.
    bool BMPBufferGenerate() override;
    // The top scan: header pair, bad reserved blocks and replacements, all
    // inside the reserved area.
    u32 BlockMapGenerate(int socket, u32* map, bool fromTop) override;

protected:
    // The top scan finds the pair in a reserved area of two good blocks.
    u32 MinReservedBlocks() const override { return 2; }

private:
    void WriteSectorCodes(u8* page) const;
};
