// Scheme "TI X-Loader and FFX3.0": two boot images, each on the good blocks
// from its start block (bad blocks skipped into the padding before the next
// start; the padding itself is not programmed), then a FlashFX 3.0
// file-system partition from its start block to the device end: image block
// b on device block b, a bad one replaced from a reserved area at the top of
// "BB: max allowed" blocks, and two header blocks found by a scan from the
// top. The header page describes the partition: its user and reserved block
// counts (3 per 128 partition blocks reserved), and replacements by their
// block number within the partition.
#pragma once

#include "BBMgr_Datalight_v3.h"

class BBMgr_TI_XL_FFX3 : public BBMgrDatalight_v3 {
    BB_SCHEME_CLASS(BBMgr_TI_XL_FFX3, BBMgrDatalight_v3)

    ~BBMgr_TI_XL_FFX3() override;

    // Reads the start blocks and sizes, refuses areas out of order or
    // overlapping, deselects the padding and selects the two header blocks.
    void Initialize() override;
    // Boot-area blocks by the socket's boot map (0 for padding); the
    // partition as the FlashFX 3.0 layout.
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
    // Fails the sockets whose boot images outgrow their padding, then maps
    // the boot areas and builds the block maps.
    bool BadBlocksReadNotify() override;
    // No marks of its own: the framework's.
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;
    // The top scan; bad blocks of the boot areas take no replacement.
    u32 BlockMapGenerate(int socket, u32* map, bool fromTop) override;

    u32 m_Img1Start = 0;
    u32 m_Img2Start = 0;
    u32 m_FSStart = 0;
    u32 m_Img1Size = 0;
    u32 m_Img2Size = 0;
    u32 m_Img1Pad = 0;
    u32 m_Img2Pad = 0;
    // Per socket, the device block of every logical block below m_FSStart.
    SocketBuffers<u32> m_BootMap;

protected:
    FFX3BlockMapPage::Fields HeaderFields() const override;
    // The top scan finds the pair in a reserved area of two good blocks.
    u32 MinReservedBlocks() const override { return 2; }

private:
    void ReadSettings();
    void CheckAreas();
    void AllocBootMaps();
    void DeselectPadding();
    // False when a SocketFail answered that no socket is left.
    bool FailCrowdedSockets();
    u32 PushedOntoBootBlocks(int socket);
    void MapBlocks();
    // Logical blocks [first, end) on the socket's good blocks from `device`;
    // answers the device block after the last one used.
    u32 MapRun(int socket, u32 first, u32 end, u32 device);
};
